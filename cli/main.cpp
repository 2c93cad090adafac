// vornalt-cli: the replacement job from a shell.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <span>
#include <thread>

#include "app/report.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/job_setup.h"
#include "cli/preview.h"
#include "cli/progress.h"
#include "cli/safe_name.h"
#include "engine/job.h"
#include "fs/system_error.h"
#include "runtime/interrupt.h"

namespace {

constexpr const char* kUsageLine = "Usage: vornalt-cli [OPTIONS] FIND REPLACE PATH\n";

constexpr const char* kHelp =
    "Replaces every occurrence of the block FIND by the block REPLACE in the files\n"
    "of the folder PATH whose names match the mask. A file is rewritten only when\n"
    "the block occurs in it; other files are only read. Each file is processed\n"
    "once, whatever the number of names (hard links, followed links) that reach it.\n"
    "\n"
    "  -m, --mask MASK         files to process, with wildcards * and ? (default *.*)\n"
    "  -r, --recursive         include subfolders (except those whose name begins with .)\n"
    "  -L, --follow            follow symbolic links inside the tree (default: links are skipped)\n"
    "  -i, --ignore-case       compare letters without regard to case\n"
    "  -n, --dry-run           count what would be replaced, write nothing\n"
    "  -p, --preview           write nothing; print every change as a patch (git's\n"
    "                          unified diff, paths relative to PATH) on stdout and\n"
    "                          the report on stderr; apply it with 'git apply'\n"
    "      --color=WHEN        colour the preview: auto (on a terminal), always, never\n"
    "  -j, --jobs N            process N files in parallel (default: one per core)\n"
    "  -e, --escapes           decode \\n \\r \\t \\\\ \\xHH in FIND and REPLACE\n"
    "      --find-file F       the find block is the whole content of file F\n"
    "      --replace-file F    the replace block is the whole content of file F\n"
    "                          (leave out the matching argument)\n"
    "  -q, --quiet             print no report\n"
    "  -v, --verbose           print each changed file with its replacements\n"
    "      --help              show this help\n"
    "      --version           show the version\n"
    "\n"
    "Exit status: 0 when the job ran, 1 when a file or folder was left alone or put\n"
    "back (named on stderr with the reason), 2 for bad usage or an unreadable PATH,\n"
    "130, 143 or 129 when interrupted (SIGINT, SIGTERM, SIGHUP): the files being\n"
    "written are finished, no other file is started, and the report is printed.\n";

struct Output {
  bool verbose;
  std::FILE* report;  // stdout, or stderr while stdout carries the preview's patch
};

Output gOutput;

// Names reach the terminal only through SafeName, so no name can drive it.
void ReportEvent(const JobEvent& event) {
  const bool problem = IsProblem(event.outcome);
  if (!problem && !(gOutput.verbose && event.outcome == FileOutcome::Rewritten)) return;
  const std::string name = SafeName(event.path);
  std::lock_guard guard(ConsoleLock());
  EraseProgressLine();
  if (problem) {
    std::fprintf(stderr, "vornalt-cli: %s: %.*s\n", name.c_str(),
                 static_cast<int>(event.reason.size()), event.reason.data());
  } else {
    std::fprintf(gOutput.report, "%s: %" PRIu32 " replacements\n", name.c_str(),
                 event.replacements);
  }
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "vornalt-cli: %s\n%sTry 'vornalt-cli --help' for more information.\n",
               message.c_str(), kUsageLine);
  return 2;
}

uint32_t DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : std::min<unsigned>(cores, kMaxJobs);
}

JobOptions MakeJobOptions(const CliOptions& options, const JobInputs& inputs) {
  JobOptions job;
  job.root = inputs.path;
  job.mask = inputs.mask;
  job.find = inputs.find;
  job.replace = inputs.replace;
  job.caseSensitive = !options.ignoreCase;
  job.recursive = options.recursive;
  job.followLinks = options.followLinks;
  job.dryRun = options.dryRun || options.preview;
  job.jobs = options.jobs != 0 ? options.jobs : DefaultJobs();
  job.stopRequest = &InterruptRequested();
  return job;
}

void PrintReport(const JobCounters& counters) {
  char report[kReportCapacity];
  FormatReport(counters, report, "\n");
  std::fprintf(gOutput.report, "%s\n", report);
}

bool UseColors(ColorWhen when) {
  return when == ColorWhen::Always || (when == ColorWhen::Auto && StdoutIsTerminal());
}

// The bytes of each file's path that name the folder and the separator the
// walk puts after it.
size_t RootLength(std::string_view root) {
  return root.size() + (root.back() == kPathSeparator ? 0 : 1);
}

// The preview writes nothing: its sinks turn each file's edits into its part
// of the patch, which goes out in the walk's order.
SinkMaker PreviewSinks(const CliOptions& options, const JobInputs& inputs, PreviewOutput& output) {
  const DiffColors* colors = UseColors(options.color) ? &kTerminalColors : &kNoColors;
  const size_t rootLength = RootLength(inputs.path);
  return [rootLength, colors, &output] {
    return std::make_unique<PreviewSink>(rootLength, *colors, output);
  };
}

// Interrupts are caught for the whole job: a request then only stops the
// job from starting another file, and the report still tells what was done.
int RunJob(const CliOptions& options, const JobInputs& inputs) {
  gOutput = {options.verbose, options.preview ? stderr : stdout};
  PreviewOutput preview(stdout);
  JobOptions jobOptions = MakeJobOptions(options, inputs);
  if (options.preview) jobOptions.onFileDone = [&preview](uint64_t order) { preview.Done(order); };
  ReplaceJob job(std::move(jobOptions), ReportEvent);
  if (options.preview) {
    SetStdoutBinary();
    job.SetSinkMaker(PreviewSinks(options, inputs, preview));
  }
  const bool progress = !options.quiet && StderrIsTerminal();
  CatchInterrupts();
  if (progress) StartProgressLine(job);
  const JobResult result = job.Run();
  if (progress) StopProgressLine();
  if (result.rootError != 0) {
    ReleaseInterrupts();
    std::fprintf(stderr, "vornalt-cli: %s: cannot be read: %s\n", SafeName(inputs.path).c_str(),
                 DescribeSystemError(result.rootError).c_str());
    return 2;
  }
  if (!options.quiet) PrintReport(result.counters);
  std::fflush(stdout);
  const int interrupted = InterruptExitStatus();
  ReleaseInterrupts();
  if (interrupted != 0) {
    std::fprintf(stderr,
                 "vornalt-cli: interrupted: the files being written were finished and no other "
                 "file was started\n");
    return interrupted;
  }
  return result.problems == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  const ParseResult parsed = ParseCommandLine(std::span<const char* const>(argv, argc), options);
  switch (parsed.status) {
    case ParseStatus::Help:
      std::printf("%s\n%s", kUsageLine, kHelp);
      return 0;
    case ParseStatus::Version:
      std::printf("vornalt-cli %s\n", QM_VERSION);
      return 0;
    case ParseStatus::Usage:
      return UsageError(parsed.message);
    case ParseStatus::Run:
      break;
  }
  JobInputs inputs;
  const std::string error = PrepareJob(options, inputs);
  if (!error.empty()) {
    std::fprintf(stderr, "vornalt-cli: %s\n", error.c_str());
    return 2;
  }
  return RunJob(options, inputs);
}
