/*
 * Turns the window's Settings into a job and runs it. CheckDesktopPattern and DesktopJobOptions
 * build the JobOptions, and DesktopJob wraps a ReplaceJob whose rewrite sinks are chained by
 * Sinks. The constructor sets dry run when a preview list is given, routes file starts and events
 * back into the object, and opens a journal only for a recorded job that is not a preview, before
 * Sinks runs. Counts and the current folder are written on the job's thread, and Progress reads
 * them from any thread through atomics and folderLock_.
 */
#include "app/desktop_job.h"

#include "app/forwarding_sink.h"
#include "common/text.h"
#include "engine/careful_rewrite.h"
#include "engine/pattern_job.h"
#include "journal/job_journal.h"

namespace {

// Read when a job builds its sinks, in HookedSink::Edit and at the start of Run; SetJobTestHooks
// replaces them all.
JobTestHooks gHooks;

constexpr char kNotUndoable[] =
    "rewritten, but not undoable: its original is larger than the journal may hold";

// Copies only the first TextLength(buffer) chars of a fixed-size Settings field.
std::string Text(std::span<const char> buffer) {
  return std::string(buffer.data(), TextLength(buffer));
}

// Tells the test hook of each edit once the sinks behind it have it.
class HookedSink final : public ForwardingSink {
 public:
  HookedSink(DesktopJob& job, std::unique_ptr<RewriteSink> inner)
      : ForwardingSink(std::move(inner)), job_(job) {}
  // Keeps the target so that Edit can tell the hook which file the edit belongs to.
  void Begin(const RewriteTarget& target) override {
    target_ = &target;
    ForwardingSink::Begin(target);
  }
  void Edit(const FileEdit& edit) override {
    // Forwards first, so by the time the hook runs the inner sinks already have the edit.
    ForwardingSink::Edit(edit);
    gHooks.afterEdit(*target_, edit, job_);
  }

 private:
  DesktopJob& job_;
  const RewriteTarget* target_ = nullptr;
};

// With 12, 3, 7 and preview set, this gives "12 files searched, 3 files would change, 7
// replacements".
std::string CountsText(uint32_t searched, uint32_t changed, uint32_t replacements, bool preview) {
  return std::to_string(searched) + " files searched, " + std::to_string(changed) +
         (preview ? " files would change, " : " files changed, ") + std::to_string(replacements) +
         " replacements";
}

}  // namespace

DesktopPatternCheck CheckDesktopPattern(const Settings& settings) {
  DesktopPatternCheck check;
  // Without regex the check keeps its defaults: a null pattern and an empty problem, so the job
  // runs as a literal find.
  if (settings.regex == 0) return check;
  PatternOptions options;
  options.ignoreCase = settings.casesensitive == 0;
  check.pattern =
      MakePatternJob(Text(settings.find), Text(settings.replace), options, check.problem);
  // The problem is placed by its text: a message from MakePatternJob that begins with REPLACE
  // marks the replace template.
  check.inReplace = check.problem.starts_with("REPLACE");
  return check;
}

JobOptions DesktopJobOptions(const Settings& settings, std::shared_ptr<const PatternJob> pattern) {
  JobOptions options;
  options.root = Text(settings.path);
  options.masks = {Text(settings.mask)};
  options.find = Text(settings.find);
  options.replace = Text(settings.replace);
  options.caseSensitive = settings.casesensitive != 0;
  options.recursive = settings.subdir != 0;
  options.pattern = std::move(pattern);
  return options;
}

void SetJobTestHooks(JobTestHooks hooks) {
  gHooks = std::move(hooks);
}

DesktopJob::DesktopJob(DesktopJobSetup setup) : setup_(std::move(setup)) {
  JobOptions& options = setup_.options;
  // A preview is always a dry run, which also keeps it out of the journal below.
  options.dryRun = setup_.preview != nullptr;
  options.onFileStart = [this](const ListedFile& file) { OnFileStart(file); };
  if (setup_.previewed) check_ = std::make_unique<PreviewCheck>(*setup_.previewed);
  if (setup_.journal != nullptr && !options.dryRun) {
    journal_ = StartJobJournal(*setup_.journal, options);
  }
  job_.emplace(options, [this](const JobEvent& event) { OnEvent(event); });
  // Sinks reads journal_ and check_, so it has to run after both are set.
  job_->SetSinkMaker(Sinks());
}

DesktopJob::~DesktopJob() = default;

// From the inside out: the file writer (or the preview's list), the
// journal, the check against the preview, the test hook.
SinkMaker DesktopJob::Sinks() {
  // Kept only for a preview; a journalled job swaps it for the journal's sinks, and an unrecorded
  // real job for a plain file writer.
  SinkMaker make = [this]() -> std::unique_ptr<RewriteSink> {
    return std::make_unique<PreviewListSink>(*setup_.preview);
  };
  if (journal_) {
    make = JournalSinks(*journal_, *setup_.journal, setup_.options,
                        [this](std::string_view path) { named_.Add(path, kNotUndoable); });
  } else if (!setup_.preview) {
    make = [] { return std::make_unique<FileWriterSink>(); };
  }
  // Each wrapper captures the maker before it by value, so each call builds a whole chain with the
  // guard outside the inner sinks and the hook outermost.
  if (check_) make = [this, make] { return check_->Guard(make()); };
  if (gHooks.afterEdit) make = [this, make] { return std::make_unique<HookedSink>(*this, make()); };
  return make;
}

void DesktopJob::Run() {
  if (gHooks.atStart) gHooks.atStart(setup_.options);
  count_.Start(setup_.options);
  result_ = job_->Run();
  count_.Stop();
  // The journal is closed with the result whether the job finished or was stopped.
  if (journal_) EndJobJournal(*journal_, result_, *setup_.journal);
  // Tells the check whether the walk ran through, meaning it was not stopped and had no root
  // error.
  if (check_) check_->NameMissing(!result_.stopped && result_.rootError == 0, named_);
}

void DesktopJob::Cancel() {
  // The flag is set before the job is stopped, so CancelRequested is already true while the job
  // winds down.
  cancelled_.store(true);
  job_->Stop();
}

// The folder changes far less often than the file, so the lock is taken
// only when it does.
void DesktopJob::OnFileStart(const ListedFile& file) {
  if (check_) check_->Reached(file.path);
  // Compares folder pointers, so a file in the same folder skips both the path build and the lock.
  if (file.folder == folder_) return;
  folder_ = file.folder;
  std::lock_guard guard(folderLock_);
  folderPath_ = folder_->Path();
}

void DesktopJob::OnEvent(const JobEvent& event) {
  if (event.outcome == FileOutcome::Rewritten) {
    filesChanged_.fetch_add(1, std::memory_order_relaxed);
    replacements_.fetch_add(event.replacements, std::memory_order_relaxed);
  }
  // A file the preview check refuses is named with the preview message in place of its own reason.
  const bool refused = check_ && check_->Accounted(event.path);
  if (refused) {
    named_.Add(event.path, kChangedSincePreview);
  } else if (IsProblem(event.outcome)) {
    named_.Add(event.path, event.reason);
  }
}

TaskProgress DesktopJob::Progress() const {
  TaskProgress progress;
  progress.done = job_->Progress().filesSearched;
  progress.total = count_.Total();
  // The three counts come from separate loads, so they may belong to slightly different moments.
  progress.counts = CountsText(progress.done, filesChanged_.load(), replacements_.load(),
                               setup_.preview != nullptr);
  std::lock_guard guard(folderLock_);
  progress.folder = folderPath_;
  return progress;
}

std::string DesktopJob::Report() const {
  return JobReport(result_.counters, result_.stopped, named_);
}
