/*
 * Does the command line's journal work. CliJournal records a job, and at startup the code warns
 * about jobs and undos that died and about hidden copies left by a job that died while rewriting.
 * RunJournalAction opens the journal folder and then dispatches --history, --forget and --undo.
 * Every file name passes through SafeName before it is printed. Undo picks the last undoable job
 * when no number is given, catches interrupts around UndoJob and turns its result into an exit
 * status.
 */
#include "cli/journal_commands.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "cli/console.h"
#include "cli/progress.h"
#include "cli/safe_name.h"
#include "cli/stream_threshold.h"
#include "engine/hidden_copy.h"
#include "journal/job_journal.h"
#include "journal/job_list.h"
#include "journal/journal_folder.h"
#include "journal/undo.h"
#include "runtime/interrupt.h"

namespace {

// Find and replace blocks in a history line.
constexpr size_t kShortText = 24;

void NameNotUndoable(std::string_view path) {
  const std::string name = SafeName(path);
  // Takes the console lock and clears the progress line first, so the warning is not printed into
  // a half-drawn progress line.
  std::lock_guard guard(ConsoleLock());
  EraseProgressLine();
  PrintText(stderr,
            "vornalt-cli: %s: not undoable: its original is larger than the journal may "
            "hold (--journal-limit)\n",
            name.c_str());
}

const char* StateWords(JobState state) {
  switch (state) {
    case JobState::Running:
      return "running";
    case JobState::Unfinished:
      return "unfinished";
    case JobState::Done:
      return "done";
    case JobState::Stopped:
      return "stopped";
    case JobState::Undone:
      return "undone";
    case JobState::PartlyUndone:
      return "partly undone";
    case JobState::UndoUnfinished:
      return "undo unfinished";
  }
  // Reached only for a state outside the listed ones.
  return "";
}

// At most kShortText bytes, cut before a character, quoted and made safe.
std::string ShortText(const std::string& text) {
  size_t size = std::min(text.size(), kShortText);
  // Steps back over UTF-8 continuation bytes (10xxxxxx) so that a character is never split: if
  // byte 24 continues a two-byte character that starts at byte 23, size becomes 23.
  while (size < text.size() && size > 0 &&
         (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
    --size;
  }
  std::string shown = SafeName(std::string_view(text).substr(0, size));
  // Quotes are added only when SafeName has not already put one at the front.
  if (shown.empty() || shown.front() != '"') shown = '"' + shown + '"';
  if (size < text.size()) shown += "...";
  return shown;
}

std::string LocalTime(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  const std::tm* local = std::localtime(&time);
  char text[32] = "?";
  // A time that localtime cannot convert prints as ?.
  if (local != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
  return text;
}

// Where the job ran: its folder, or the files of a list.
std::string JobPlace(const JournalBegin& begin) {
  return begin.root.empty() ? "(listed files)" : SafeName(begin.root);
}

int PrintHistory(const std::string& folder) {
  const std::vector<JobInfo> jobs = ListJobs(folder);
  if (jobs.empty()) PrintText(stdout, "The journal holds no job.\n");
  for (const JobInfo& job : jobs) {
    // Jobs that ran with a pattern show -E before their find text.
    const char* pattern = (job.begin.flags & kPattern) != 0 ? "-E " : "";
    PrintText(stdout, "%4" PRIu64 "  %s  %-15s %6" PRIu32 " files  %s  %s%s -> %s\n", job.number,
              LocalTime(job.begin.startedAt).c_str(), StateWords(job.state), job.filesChanged,
              JobPlace(job.begin).c_str(), pattern, ShortText(job.begin.find).c_str(),
              ShortText(job.begin.replace).c_str());
  }
  return 0;
}

int Forget(const std::string& folder, uint64_t number) {
  std::vector<uint64_t> numbers{number};
  // Number 0 stands for every job the journal lists.
  if (number == 0) numbers = JobNumbers(folder);
  int status = 0;
  // Goes on after a failure, so one job that cannot be forgotten does not keep the others; any
  // failure makes the status 1.
  for (uint64_t each : numbers) {
    const std::string problem = ForgetJob(folder, each);
    if (problem.empty()) continue;
    PrintText(stderr, "vornalt-cli: %s\n", problem.c_str());
    status = 1;
  }
  return status;
}

void ReportUndoEvent(const UndoEvent& event, bool verbose) {
  const std::string name = SafeName(event.path);
  // Files left alone are always named; files put back are named only with verbose.
  if (!event.restored) {
    PrintText(stderr, "vornalt-cli: %s: %.*s\n", name.c_str(),
              static_cast<int>(event.reason.size()), event.reason.data());
  } else if (verbose) {
    PrintText(stdout, "%s: put back\n", name.c_str());
  }
}

int ReportUndo(const UndoResult& result, uint64_t number, bool quiet) {
  switch (result.status) {
    case UndoStatus::Running:
      PrintText(stderr, "vornalt-cli: job %" PRIu64 " is still running; it is not taken back\n",
                number);
      return 1;
    case UndoStatus::AlreadyUndone:
      PrintText(stderr, "vornalt-cli: job %" PRIu64 " was taken back already\n", number);
      return 0;
    case UndoStatus::Unreadable:
      PrintText(stderr, "vornalt-cli: job %" PRIu64 " is not in the journal\n", number);
      return 1;
    case UndoStatus::Done:
    case UndoStatus::Stopped:
      break;
  }
  if (!quiet) {
    PrintText(stdout, "Job %" PRIu64 "%s: %" PRIu32 " files put back, %" PRIu32 " left alone.\n",
              number, result.status == UndoStatus::Stopped ? " partly taken back" : " taken back",
              result.restored, result.leftAlone);
  }
  // An interrupt's exit status takes precedence. Otherwise any file left alone makes the status 1,
  // as when one file of four is put back and three are left alone.
  const int interrupted = InterruptExitStatus();
  if (interrupted != 0) return interrupted;
  return result.leftAlone == 0 ? 0 : 1;
}

int Undo(const CliOptions& options, const JournalPlace& place) {
  uint64_t number = options.undoNumber;
  if (number == 0) {
    const std::vector<JobInfo> jobs = ListJobs(place.folder);
    const JobInfo* last = LastUndoable(jobs);
    if (last == nullptr) {
      PrintText(stderr, "vornalt-cli: no job to take back\n");
      return 1;
    }
    number = last->number;
  }
  const bool verbose = options.verbose;
  // Interrupts stay caught until after ReportUndo, which reads InterruptExitStatus.
  CatchInterrupts();
  const UndoResult result = UndoJob(
      place, number, [verbose](const UndoEvent& event) { ReportUndoEvent(event, verbose); },
      &InterruptRequested(), StreamThreshold());
  const int status = ReportUndo(result, number, options.quiet);
  ReleaseInterrupts();
  return status;
}

std::string OpenJournal(const CliOptions& options, JournalPlace& place) {
  // The durable flag and the limit are copied before the folder is prepared; only the folder step
  // can fail.
  place.durable = options.durable;
  place.limit = options.journalLimit;
  return PrepareJournalFolder(place.folder);
}

// Tells on stderr of every job that died before it finished, and how to
// take it back.
void NameUnfinishedJobs(const std::string& folder) {
  const std::vector<JobInfo> jobs = ListJobs(folder);
  const JobInfo* last = LastUndoable(jobs);
  for (const JobInfo& job : jobs) {
    if (!NeedsRecovery(job.state)) continue;
    // The last undoable job is the one a plain --undo picks, so only the others need their number.
    const std::string undo = &job == last ? std::string("vornalt-cli --undo")
                                          : "vornalt-cli --undo " + std::to_string(job.number);
    // Any other state that NeedsRecovery accepts is reported as an undo.
    const char* what = job.state == JobState::Unfinished ? "job" : "undo";
    PrintText(stderr, "vornalt-cli: an earlier %s did not finish: %s takes it back\n", what,
              undo.c_str());
  }
}

}  // namespace

std::string PrepareCopyNotes() {
  std::string folder;
  // A folder that cannot be prepared gives an empty result with nothing printed.
  if (!PrepareJournalFolder(folder).empty()) return {};
  for (const LeftCopy& left : FindLeftCopies(folder)) {
    PrintText(stderr,
              "vornalt-cli: a job died while rewriting %s: its original is kept whole in %s "
              "(move it back over the file to have the original again)\n",
              SafeName(left.file).c_str(), SafeName(left.copy).c_str());
  }
  return folder;
}

std::string CliJournal::Open(const CliOptions& options, const JobOptions& job) {
  const std::string problem = OpenJournal(options, place_);
  if (!problem.empty()) return problem;
  // Listed before this job's journal is started.
  NameUnfinishedJobs(place_.folder);
  writer_ = StartJobJournal(place_, job);
  sinks_ = JournalSinks(*writer_, place_, job, NameNotUndoable);
  return {};
}

void CliJournal::End(const JobResult& result) {
  // Nothing to record when Open failed or was never called.
  if (!writer_) return;
  const SystemError error = EndJobJournal(*writer_, result, place_);
  if (error != 0) {
    PrintText(stderr, "vornalt-cli: the end of the job cannot be recorded in the journal: %s\n",
              DescribeSystemError(error).c_str());
  }
}

int RunJournalAction(const CliOptions& options) {
  JournalPlace place;
  const std::string problem = OpenJournal(options, place);
  if (!problem.empty()) {
    PrintText(stderr, "vornalt-cli: %s\n", problem.c_str());
    return 2;
  }
  switch (options.action) {
    case CliAction::History:
      return PrintHistory(place.folder);
    case CliAction::Forget:
      return Forget(place.folder, options.forgetNumber);
    case CliAction::Undo:
      return Undo(options, place);
    case CliAction::Replace:
      break;
  }
  // Replace, or any action not listed, gives 2.
  return 2;
}
