#include "cli/stdin_filter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/report.h"
#include "cli/console.h"
#include "engine/block_matcher.h"
#include "engine/pattern_scan.h"
#include "fs/native_folder.h"

namespace {

constexpr const char* kName = "standard input";

// Writes the input with its edits to a stream, as the file writer writes a
// file; without a stream (a dry run) it writes nothing.
class StreamSink final : public RewriteSink {
 public:
  explicit StreamSink(std::FILE* out) : out_(out) {}
  void Begin(const RewriteTarget& target) override {
    original_ = target.original;
    copied_ = 0;
  }
  void Edit(const FileEdit& edit) override {
    Put(original_.subspan(copied_, edit.offset - copied_));
    Put({edit.replacement.data(), edit.replacement.size()});
    copied_ = edit.offset + edit.length;
  }
  RewriteResult Finish() override {
    Put(original_.subspan(copied_));
    return {FileOutcome::Rewritten, 0};
  }
  void Put(std::span<const char> bytes) {
    if (out_ != nullptr && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out_);
  }

 private:
  std::FILE* out_;
  std::span<const char> original_;
  uint64_t copied_ = 0;
};

bool ReadStdin(std::string& bytes) {
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes.append(chunk, got);
  return std::ferror(stdin) == 0;
}

ScanResult Scan(const CliOptions& options, const JobInputs& inputs, const std::string& input,
                RewriteSink& sink, std::string& problem) {
  const NativeFolder none;
  const std::string name = kName;
  const RewriteTarget target{none, name, name, {}, {input.data(), input.size()}, false, 0, nullptr};
  // As a file, the input is searched up to its first NUL byte unless
  // --binary asks for all of it; every byte after it goes through as it came.
  const TextEnd end = options.binary ? TextEnd::BufferEnd : TextEnd::FirstNul;
  if (inputs.pattern) return PatternScan(*inputs.pattern).Scan(target, sink, end, problem);
  BuildUpperTable();
  const ReplaceTask task{inputs.find, inputs.replace, static_cast<uint8_t>(!options.ignoreCase),
                         static_cast<uint8_t>(options.dryRun)};
  return ScanIntoSink(task, target, sink, end, options.wholeWords);
}

}  // namespace

int RunStdinFilter(const CliOptions& options, const JobInputs& inputs) {
  SetStdinBinary();
  SetStdoutBinary();
  std::string input;
  if (!ReadStdin(input)) {
    PrintText(stderr, "vornalt-cli: %s cannot be read: %s\n", kName, std::strerror(errno));
    return 2;
  }
  StreamSink sink(options.dryRun ? nullptr : stdout);
  std::string problem;
  const ScanResult scan = Scan(options, inputs, input, sink, problem);
  // Without a match, or left alone, the input goes through as it came.
  if (scan.replacements == 0) sink.Put({input.data(), input.size()});
  const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (!problem.empty()) PrintText(stderr, "vornalt-cli: %s: %s\n", kName, problem.c_str());
  if (!written) PrintText(stderr, "vornalt-cli: standard output cannot be written\n");
  if (!options.quiet) {
    char report[kReportCapacity];
    const uint32_t changed = scan.replacements == 0 ? 0 : 1;
    FormatReport({1, changed, scan.replacements}, report, "\n");
    PrintText(stderr, "%s\n", report);
  }
  return problem.empty() && written ? 0 : 1;
}
