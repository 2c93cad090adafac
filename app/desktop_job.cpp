#include "app/desktop_job.h"

#include <memory>

#include "common/text.h"
#include "engine/job.h"
#include "engine/pattern_job.h"
#include "journal/job_journal.h"
#include "journal/job_list.h"
#include "journal/journal_folder.h"
#include "runtime/interrupt.h"

namespace {

// The program's one journal place; no folder means jobs run unrecorded.
JournalPlace gJournal;
// The pattern of the next jobs; null: literal blocks.
std::shared_ptr<const PatternJob> gPattern;

std::string Text(std::span<const char> buffer) {
  return std::string(buffer.data(), TextLength(buffer));
}

JobResult RunRecorded(const JobOptions& options) {
  ReplaceJob job(options, nullptr);
  if (gJournal.folder.empty()) return job.Run();
  const std::unique_ptr<JournalWriter> journal = StartJobJournal(gJournal, options);
  job.SetSinkMaker(JournalSinks(*journal, gJournal, options, nullptr));
  const JobResult result = job.Run();
  EndJobJournal(*journal, result, gJournal);
  return result;
}

}  // namespace

DesktopPatternCheck UseDesktopPattern(const Settings& settings) {
  gPattern.reset();
  if (settings.regex == 0) return {};
  PatternOptions options;
  options.ignoreCase = settings.casesensitive == 0;
  std::string problem;
  gPattern = MakePatternJob(Text(settings.find), Text(settings.replace), options, problem);
  return {problem, problem.starts_with("REPLACE")};
}

DesktopJournalStart OpenDesktopJournal(uint64_t limit) {
  DesktopJournalStart start;
  gJournal = {};
  start.problem = PrepareJournalFolder(gJournal.folder);
  if (!start.problem.empty()) {
    gJournal.folder.clear();
    return start;
  }
  gJournal.limit = limit;
  for (const JobInfo& job : ListJobs(gJournal.folder)) {
    start.unfinished = start.unfinished || NeedsRecovery(job.state);
  }
  return start;
}

// The journal is ended before a signal's request ends the process.
void RunDesktopJob(std::span<const char> path, std::span<const char> mask,
                   std::span<const char> find, std::span<const char> replace, uint8_t casesensitive,
                   uint8_t subdir, uint32_t& filesFound, uint32_t& filesChanged,
                   uint32_t& replacements) {
  JobOptions options;
  options.root = Text(path);
  options.mask = Text(mask);
  options.find = Text(find);
  options.replace = Text(replace);
  options.caseSensitive = casesensitive != 0;
  options.recursive = subdir != 0;
  options.pattern = gPattern;
  options.stopRequest = &InterruptRequested();
  CatchInterrupts();
  const JobResult result = RunRecorded(options);
  ReleaseInterrupts();
  if (InterruptExitStatus() != 0) EndAsInterrupted();
  filesFound = result.counters.filesFound;
  filesChanged = result.counters.filesChanged;
  replacements = result.counters.replacements;
}
