// vornalt-cli: the replacement job from a shell.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <span>
#include <thread>

#include "app/report.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/file_runner.h"
#include "cli/job_setup.h"
#include "cli/progress.h"
#include "engine/block_matcher.h"
#include "engine/replace_job.h"

namespace {

constexpr const char* kUsageLine = "Usage: vornalt-cli [OPTIONS] FIND REPLACE PATH\n";

constexpr const char* kHelp =
    "Replaces every occurrence of the block FIND by the block REPLACE in the files\n"
    "of the folder PATH whose names match the mask. A file is rewritten only when\n"
    "the block occurs in it; other files are only read.\n"
    "\n"
    "  -m, --mask MASK         files to process, with wildcards * and ? (default *.*)\n"
    "  -r, --recursive         include subfolders (except those whose name begins with .)\n"
    "  -i, --ignore-case       compare letters without regard to case\n"
    "  -n, --dry-run           count what would be replaced, write nothing\n"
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
    "Exit status: 0 when the job ran, 1 when a file could not be read or rewritten\n"
    "(named on stderr), 2 for bad usage.\n";

struct Output {
  bool verbose;
  bool progress;
};

Output gOutput;

const char* OutcomeText(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::Unchanged:
    case FileOutcome::Rewritten:
      return "";
    case FileOutcome::NotOpened:
      return "cannot be opened; left alone";
    case FileOutcome::NotRead:
      return "cannot be read; left alone";
    case FileOutcome::SizeChanged:
      return "its size changed during the job; left alone";
    case FileOutcome::NoMemory:
      return "too large to hold in memory; left alone";
    case FileOutcome::NameTooLong:
      return "its path is too long; left alone";
    case FileOutcome::NotRewritten:
      return "cannot be rewritten; left unchanged";
    case FileOutcome::Restored:
      return "writing it failed; its original content was put back";
    case FileOutcome::Damaged:
      return "writing it failed and its original content could not be put back: "
             "the file is damaged";
  }
  return "failed";
}

void ReportFile(const char* folderPath, const char* fileName, const FileResult& result) {
  const bool failed = IsFailure(result.outcome);
  if (!failed && !(gOutput.verbose && result.outcome == FileOutcome::Rewritten)) return;
  std::lock_guard guard(ConsoleLock());
  EraseProgressLine();
  if (failed) {
    std::fprintf(stderr, "vornalt-cli: %s%s: %s\n", folderPath, fileName,
                 OutcomeText(result.outcome));
  } else {
    std::fprintf(stdout, "%s%s: %" PRIu32 " replacements\n", folderPath, fileName,
                 result.replacements);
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

int RunJob(const CliOptions& options, const JobInputs& inputs) {
  gOutput = {options.verbose, !options.quiet && StderrIsTerminal()};
  const RunnerConfig config{
      {inputs.find, inputs.replace, static_cast<uint8_t>(options.ignoreCase ? 0 : 1),
       static_cast<uint8_t>(options.dryRun ? 1 : 0)},
      ReplaceInFileWith,
      ReportFile,
      options.jobs != 0 ? options.jobs : DefaultJobs()};
  if (gOutput.progress) StartProgressLine();
  StartRun(config);
  WalkTree(inputs.path, inputs.mask, options.recursive ? 1 : 0, SubmitFile);
  const RunTotals totals = FinishRun();
  if (gOutput.progress) StopProgressLine();
  if (!options.quiet) {
    char report[kReportCapacity];
    FormatReport(totals.counters, report, "\n");
    std::printf("%s\n", report);
  }
  return totals.failures == 0 ? 0 : 1;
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
  // Built once before any worker could race to build it.
  BuildUpperTable();
  JobInputs inputs;
  const std::string error = PrepareJob(options, inputs);
  if (!error.empty()) {
    std::fprintf(stderr, "vornalt-cli: %s\n", error.c_str());
    return 2;
  }
  return RunJob(options, inputs);
}
