// vornalt-cli: the replacement job from a shell.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <span>
#include <thread>

#include "app/report.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/file_list.h"
#include "cli/job_setup.h"
#include "cli/journal_commands.h"
#include "cli/pattern_setup.h"
#include "cli/preview.h"
#include "cli/progress.h"
#include "cli/safe_name.h"
#include "cli/stdin_filter.h"
#include "cli/stream_threshold.h"
#include "engine/job.h"
#include "fs/absolute_path.h"
#include "fs/system_error.h"
#include "runtime/interrupt.h"

namespace {

// The usage lines end in a newline, so UsageError can put the hint line right after them, and
// --help prints them ahead of kHelp with one blank line in between.
constexpr const char* kUsageLine =
    "Usage: vornalt-cli [OPTIONS] FIND REPLACE PATH\n"
    "  or:  vornalt-cli [OPTIONS] --files-from LIST FIND REPLACE\n";

constexpr const char* kHelp =
    "Replaces every occurrence of the block FIND by the block REPLACE in the files\n"
    "of the folder PATH whose names match the mask. A file is rewritten only when\n"
    "the block occurs in it; other files are only read. Each file is processed\n"
    "once, whatever the number of names (hard links, followed links) that reach it.\n"
    "\n"
    "  -m, --mask MASK         files to process, with wildcards * and ? (default *.*);\n"
    "                          repeat it for several masks: a file matching any of them\n"
    "  -x, --exclude GLOB      leave out files and folders whose name matches GLOB\n"
    "                          (same wildcards as the mask; repeatable)\n"
    "  -r, --recursive         include subfolders (except those whose name begins with .)\n"
    "  -L, --follow            follow symbolic links inside the tree (default: links are skipped)\n"
    "  -i, --ignore-case       compare letters without regard to case: a literal\n"
    "                          block byte by byte (ASCII letters; on Windows the ANSI\n"
    "                          code page's), with -E Unicode's letters\n"
    "  -E, --regex             FIND is a regular expression (PCRE2) and REPLACE its\n"
    "                          template (see below)\n"
    "  -F, --fixed-strings     FIND is a literal block (the default)\n"
    "  -w, --word-regexp       replace whole words only: a match must begin and end at a\n"
    "                          word boundary, as \\b in a pattern\n"
    "  -s, --dotall            with -E: . matches line ends too\n"
    "      --bytes             with -E: match bytes (Latin-1, ANSI files), not UTF-8\n"
    "      --regex-limit N     with -E: the match limit (default 10000000)\n"
    "      --files-from LIST   process exactly the files named in LIST (- for stdin),\n"
    "                          one a line, instead of walking PATH (not given then)\n"
    "  -0, --null              the names in LIST end in a NUL byte (git ls-files -z)\n"
    "  -n, --dry-run           count what would be replaced, write nothing\n"
    "  -p, --preview           write nothing; print every change as a patch (git's\n"
    "                          unified diff, paths relative to PATH) on stdout and\n"
    "                          the report on stderr; apply it with 'git apply'\n"
    "      --color=WHEN        colour the preview: auto (on a terminal), always, never\n"
    "      --binary            also process binary files (those holding a NUL byte),\n"
    "                          searched whole; by default they are left alone\n"
    "  -j, --jobs N            process N files in parallel (default: one per core)\n"
    "  -e, --escapes           decode \\n \\r \\t \\\\ \\xHH in FIND and REPLACE\n"
    "      --find-file F       the find block is the whole content of file F\n"
    "      --replace-file F    the replace block is the whole content of file F\n"
    "                          (leave out the matching argument)\n"
    "      --no-journal        do not record the job (it cannot be taken back)\n"
    "      --durable           force the journal and each rewritten file to the disk\n"
    "                          before going on, so that a power cut loses nothing\n"
    "      --journal-limit SIZE  most the journal keeps (default 2G; K, M, G allowed);\n"
    "                          a file whose original does not fit is not undoable\n"
    "      --undo [N]          take back job N, or the last job not taken back yet\n"
    "      --history           list the recorded jobs\n"
    "      --forget N|all      delete job N (or every job) from the journal\n"
    "  -q, --quiet             print no report\n"
    "  -v, --verbose           print each changed file with its replacements, and each\n"
    "                          binary file left alone\n"
    "      --help              show this help\n"
    "      --version           show the version\n"
    "\n"
    "With -E, ^ and $ match at every line's start and end, lines ending in LF, CR LF\n"
    "or CR alike; . matches no line end unless -s. A file that is valid UTF-8 is\n"
    "matched as UTF-8 characters; bytes that are not never match. REPLACE is then a\n"
    "template: $1, ${1}, ${name} insert a group (empty when it took no part; $0 is\n"
    "the match; $1abc and ${1}abc are both group 1 then abc, $10 is group 10), $$ a\n"
    "dollar, \\n \\r \\t \\\\ a line feed, CR, tab, backslash; \\U and \\L turn what\n"
    "follows to upper or lower case until \\E, \\u and \\l the next character. A\n"
    "missing group or a bad escape is bad usage, found before any file is touched.\n"
    "Each match is replaced once. A file in which a match passes PCRE2's match, depth\n"
    "or heap limit is left untouched and named (exit 1); the job goes on.\n"
    "\n"
    "-w without -E counts ASCII letters, digits, _ and every byte above 0x7F as word\n"
    "bytes, so a whole word never ends inside a non-ASCII character.\n"
    "\n"
    "--files-from LIST processes exactly the files it names (relative to the current\n"
    "folder); -m, -r and the walk's rules do not apply to them, links are followed\n"
    "only with -L, and a name that is missing or not a regular file is named (exit\n"
    "1). The journal records them with absolute paths.\n"
    "\n"
    "PATH - reads standard input and writes the result to standard output, byte for\n"
    "byte; the report goes to stderr, and nothing is recorded in the journal.\n"
    "\n"
    "Every job that rewrites a file is recorded first in a journal in\n"
    "$XDG_STATE_HOME/vornalt (~/.local/state/vornalt; %LOCALAPPDATA%\\vornalt on\n"
    "Windows): each file's original before it is touched, then a hash of what was\n"
    "written. --undo puts back every file that still holds what the job wrote, and\n"
    "any file the job was writing when it was killed; the 20 most recent jobs are kept.\n"
    "\n"
    "In masks, * matches any run of characters and ? exactly one character (one\n"
    "UTF-8 character; a byte that is not valid UTF-8 counts as one); letters match\n"
    "regardless of case for ASCII letters only. *.* matches every name.\n"
    "\n"
    "Exit status: 0 when the job ran, 1 when a file or folder was left alone or put\n"
    "back (named on stderr with the reason), 2 for bad usage or an unreadable PATH,\n"
    "130, 143 or 129 when interrupted (SIGINT, SIGTERM, SIGHUP): the files being\n"
    "written are finished, no other file is started, and the report is printed.\n";

// RunJob sets this once, before the job starts. ReportEvent then reads it for every event, so both
// fields stay fixed while a job runs.
struct Output {
  bool verbose;
  std::FILE* report;  // stdout, or stderr while stdout carries the preview's patch
};

Output gOutput;

// Names reach the terminal only through SafeName, so no name can drive it.
void ReportEvent(const JobEvent& event) {
  // A problem is always printed, even with -q. Any other event is printed only under -v, and never
  // when the file was Unchanged. For example, a rewritten file prints only with -v, while an
  // unreadable one always does.
  const bool problem = IsProblem(event.outcome);
  if (!problem && !(gOutput.verbose && event.outcome != FileOutcome::Unchanged)) return;
  const std::string name = SafeName(event.path);
  // Events are printed under the console lock and after the progress line is erased. This keeps
  // each message on a line of its own, not mixed with the progress line or with another event.
  std::lock_guard guard(ConsoleLock());
  EraseProgressLine();
  if (problem) {
    // The reason is printed with its length through %.*s, so it need not end in a NUL. Problems go
    // to stderr, whatever stream the report uses.
    PrintText(stderr, "vornalt-cli: %s: %.*s\n", name.c_str(),
              static_cast<int>(event.reason.size()), event.reason.data());
  } else if (event.outcome == FileOutcome::Rewritten) {
    // A non-problem outcome other than Rewritten and Unchanged, such as a binary file left alone,
    // falls to the else branch and prints its reason instead of a count.
    PrintText(gOutput.report, "%s: %" PRIu32 " replacements\n", name.c_str(), event.replacements);
  } else {
    PrintText(gOutput.report, "%s: %.*s\n", name.c_str(), static_cast<int>(event.reason.size()),
              event.reason.data());
  }
}

int UsageError(const std::string& message) {
  PrintText(stderr, "vornalt-cli: %s\n%sTry 'vornalt-cli --help' for more information.\n",
            message.c_str(), kUsageLine);
  // Exit status 2 marks bad usage, as the help text states.
  return 2;
}

uint32_t DefaultJobs() {
  // hardware_concurrency may report 0 when the core count is unknown; the job then runs one file
  // at a time. Otherwise the count is capped at kMaxJobs.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : std::min<unsigned>(cores, kMaxJobs);
}

JobOptions MakeJobOptions(const CliOptions& options, const JobInputs& inputs) {
  JobOptions job;
  job.root = inputs.path;
  job.masks = inputs.masks;
  job.excludes = inputs.excludes;
  job.find = inputs.find;
  job.replace = inputs.replace;
  job.caseSensitive = !options.ignoreCase;
  job.recursive = options.recursive;
  job.followLinks = options.followLinks;
  // A preview writes nothing, so it runs as a dry run. Its patch comes from the sinks instead.
  job.dryRun = options.dryRun || options.preview;
  job.binaryFiles = options.binary ? BinaryFiles::Whole : BinaryFiles::LeftAlone;
  job.wholeWords = options.wholeWords;
  job.pattern = inputs.pattern;
  // A --jobs of 0 means no count was given, so the default count is used.
  job.jobs = options.jobs != 0 ? options.jobs : DefaultJobs();
  job.streamAbove = StreamThreshold();
  // The job polls the process-wide interrupt flag, so a signal stops it from starting another
  // file.
  job.stopRequest = &InterruptRequested();
  return job;
}

// Binary files left alone are counted as found; a line of their own says
// how many there were, when there were any.
void PrintReport(const JobResult& result) {
  char report[kReportCapacity];
  // FormatReport fills a fixed buffer of kReportCapacity, with "\n" between its parts; the print
  // adds the final newline.
  FormatReport(result.counters, report, "\n");
  PrintText(gOutput.report, "%s\n", report);
  // With 0 binary files left alone, no extra line is printed.
  if (result.binaryLeftAlone == 0) return;
  PrintText(gOutput.report, "%" PRIu32 " binary files left alone (--binary includes them).\n",
            result.binaryLeftAlone);
}

bool UseColors(ColorWhen when) {
  // Auto colours only a terminal. Auto with a pipe, or Never, gives plain text.
  return when == ColorWhen::Always || (when == ColorWhen::Auto && StdoutIsTerminal());
}

// The patch's paths are relative to PATH, or for listed files to the
// current folder, where git apply then takes the patch.
std::string PreviewRoot(const CliOptions& options, const JobInputs& inputs) {
  // Listed files are named relative to the current folder, so that folder's absolute path is the
  // root there.
  if (options.filesFrom == nullptr) return PathsRoot(inputs.path);
  return PathsRoot(AbsolutePath("."));
}

// The preview writes nothing: its sinks turn each file's edits into its part
// of the patch, which goes out in the walk's order.
SinkMaker PreviewSinks(const CliOptions& options, const JobInputs& inputs, PreviewOutput& output) {
  // Only a pointer to one of the two colour tables and the root's length are captured by value.
  // The output is captured by reference, so the PreviewOutput must outlive every sink; in RunJob
  // it is declared before the job, so it does.
  const DiffColors* colors = UseColors(options.color) ? &kTerminalColors : &kNoColors;
  const size_t rootLength = PreviewRoot(options, inputs).size();
  return [rootLength, colors, &output] {
    // Each call of the maker gives a fresh PreviewSink that writes into the one shared output.
    return std::make_unique<PreviewSink>(rootLength, *colors, output);
  };
}

bool Journaled(const CliOptions& options) {
  // A journal is kept only when files may really be written. Dry runs and previews rewrite
  // nothing, so there is nothing to record or take back.
  return !options.noJournal && !options.dryRun && !options.preview;
}

// Interrupts are caught for the whole job: a request then only stops the
// job from starting another file, and the report still tells what was done.
int RunJob(const CliOptions& options, const JobInputs& inputs) {
  // During a preview stdout carries the patch, so the report moves to stderr to keep the patch
  // usable by git apply.
  gOutput = {options.verbose, options.preview ? stderr : stdout};
  PreviewOutput preview(stdout);
  JobOptions jobOptions = MakeJobOptions(options, inputs);
  if (options.filesFrom != nullptr) {
    std::vector<std::string> names;
    // A list that cannot be read ends the run with status 2 before any file is looked at.
    const std::string problem = ReadFileList(options.filesFrom, options.nulSeparated, names);
    if (!problem.empty()) {
      PrintText(stderr, "vornalt-cli: %s\n", problem.c_str());
      return 2;
    }
    // The listed names replace the walk of PATH as the job's source of files.
    jobOptions.source = ListedFiles(std::move(names), options.followLinks);
  }
  // Each finished file reports its order number to the preview, which then sends its part of the
  // patch out in that order.
  if (options.preview) jobOptions.onFileDone = [&preview](uint64_t order) { preview.Done(order); };
  // Copy notes are prepared only when the job may write.
  if (!jobOptions.dryRun) jobOptions.copyNotes = PrepareCopyNotes();
  CliJournal journal;
  // The journal is opened before the job runs. If it cannot be opened, the run stops with status
  // 2, so no file is rewritten without a record.
  const std::string problem = Journaled(options) ? journal.Open(options, jobOptions) : "";
  if (!problem.empty()) {
    PrintText(stderr, "vornalt-cli: %s\n", problem.c_str());
    return 2;
  }
  ReplaceJob job(std::move(jobOptions), ReportEvent);
  if (options.preview) {
    // stdout is switched to binary so the patch's bytes, CR LF included, reach it unchanged.
    SetStdoutBinary();
    // This call and the journal's at the next step never both happen, since Journaled is false for
    // a preview. At most one sink maker is set.
    job.SetSinkMaker(PreviewSinks(options, inputs, preview));
  }
  if (journal.IsOpen()) job.SetSinkMaker(journal.Sinks());
  // The progress line is drawn only on a terminal stderr and never with -q.
  const bool progress = !options.quiet && StderrIsTerminal();
  // From here on every return releases the interrupts: the root error path and the normal end both
  // call ReleaseInterrupts.
  CatchInterrupts();
  if (progress) StartProgressLine(job);
  const JobResult result = job.Run();
  if (progress) StopProgressLine();
  // The journal is closed with the job's result before that result is checked for a root error.
  journal.End(result);
  // An unreadable PATH gives status 2 and no report.
  if (result.rootError != 0) {
    ReleaseInterrupts();
    PrintText(stderr, "vornalt-cli: %s: cannot be read: %s\n", SafeName(inputs.path).c_str(),
              DescribeSystemError(result.rootError).c_str());
    return 2;
  }
  // The report is printed even after an interrupt, so it still tells what was done.
  if (!options.quiet) PrintReport(result);
  // stdout is flushed before the interrupt message goes to stderr.
  std::fflush(stdout);
  const int interrupted = InterruptExitStatus();
  ReleaseInterrupts();
  // A nonzero status, such as 130 for SIGINT, takes the place of 0 or 1.
  if (interrupted != 0) {
    PrintText(stderr,
              "vornalt-cli: interrupted: the files being written were finished and no other "
              "file was started\n");
    return interrupted;
  }
  // Any file left alone or put back gives status 1.
  return result.problems == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The console object is kept for the whole of main, so everything main prints happens while it
  // exists.
  const Utf8Console console;
  CliOptions options;
  const ParseResult parsed = ParseCommandLine(std::span<const char* const>(argv, argc), options);
  switch (parsed.status) {
    case ParseStatus::Help:
      PrintText(stdout, "%s\n%s", kUsageLine, kHelp);
      return 0;
    case ParseStatus::Version:
      // QM_VERSION is a macro set outside this code.
      PrintText(stdout, "vornalt-cli %s\n", QM_VERSION);
      return 0;
    case ParseStatus::Usage:
      return UsageError(parsed.message);
    case ParseStatus::Run:
      break;
  }
  // --undo, --history and --forget act on the journal only, so no job is prepared for them.
  if (options.action != CliAction::Replace) return RunJournalAction(options);
  JobInputs inputs;
  // PrepareJob fills inputs from the options. A non-empty error message ends the run with status 2
  // before any file is touched.
  const std::string error = PrepareJob(options, inputs);
  if (!error.empty()) {
    PrintText(stderr, "vornalt-cli: %s\n", error.c_str());
    return 2;
  }
  // When FiltersStdin holds, the job reads stdin and writes stdout through RunStdinFilter, and
  // RunJob and its journal are never reached.
  if (FiltersStdin(options)) return RunStdinFilter(options, inputs);
  return RunJob(options, inputs);
}
