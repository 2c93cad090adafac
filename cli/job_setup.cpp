/*
 * Checks the command line's inputs and copies them into JobInputs, stopping at the first problem
 * and returning its message. PrepareJob first builds the find and replace blocks. Each comes from
 * a file, from typed text with its escapes decoded, or from the text as typed. It then checks that
 * the needed inputs are present, then the patterns, the stdin filter and the -E pattern, and last
 * the folder. Each helper returns an empty string on success, so the steps chain through one error
 * string.
 */
#include "cli/job_setup.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/console.h"
#include "cli/escapes.h"
#include "cli/pattern_setup.h"

namespace {

// '/' separates folders on both platforms.
constexpr char kSeparators[] = {'/', kPathSeparator, '\0'};

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, byte for byte; reads one byte past the limit to tell a
// block that is too long from one that just fits.
bool ReadBlockFile(const char* name, std::string& block) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name, "rb"));
  if (!file) return false;
  // Asks for one byte more than the limit: a file of exactly kMaxBlockBytes bytes is read whole
  // and passes, while any larger one yields kMaxBlockBytes + 1 bytes, which TakeBlock rejects.
  block.resize(kMaxBlockBytes + 1);
  const size_t got = std::fread(block.data(), 1, block.size(), file.get());
  block.resize(got);
  return std::ferror(file.get()) == 0;
}

std::string TakeBlock(const char* fileName, std::string_view typed, bool escapes, const char* what,
                      std::string& block) {
  // A block file wins over typed text, and its bytes are taken as they are, never escape-decoded.
  if (fileName != nullptr) {
    if (!ReadBlockFile(fileName, block)) return "cannot read " + Quoted(fileName);
  } else if (escapes) {
    const std::string error = DecodeEscapes(typed, block);
    if (!error.empty()) return std::string(what) + ": " + error;
  } else {
    block = typed;
  }
  // Checked after decoding, so the limit counts the block's bytes, not the characters typed.
  if (block.size() > kMaxBlockBytes) {
    return std::string(what) + " is longer than " + std::to_string(kMaxBlockBytes) + " bytes";
  }
  return {};
}

// What is missing, in the command line's own words and in the dialog's order.
std::string CheckPresent(const CliOptions& options, const JobInputs& inputs) {
  // An empty find text means either that none was typed or that the named block file is empty, so
  // the message tells which.
  if (inputs.find.empty()) {
    if (options.findFile == nullptr) return "no find text given (FIND)";
    std::string message = "no find text given (";
    message.append(Quoted(options.findFile)).append(" is empty)");
    return message;
  }
  if (options.path.empty() && !ReadsNoFolder(options)) return "no folder given (PATH)";
  const auto empty = [](std::string_view text) { return text.empty(); };
  if (std::any_of(options.masks.begin(), options.masks.end(), empty)) {
    return "no file mask given (-m MASK)";
  }
  return {};
}

// Masks and exclusions are matched against names, never against paths.
std::string CheckPattern(std::string_view pattern, const char* what) {
  if (pattern.find_first_of(kSeparators) != std::string_view::npos) {
    return std::string(what) + " names files, not folders: it cannot hold a path separator";
  }
  if (pattern.size() > kPathChars) {
    return std::string(what) + " is longer than " + std::to_string(kPathChars) + " characters";
  }
  return {};
}

// Every pattern checked, and copied; none given makes the default.
std::string TakePatterns(const std::vector<std::string_view>& given, const char* what,
                         std::vector<std::string>& patterns) {
  for (const std::string_view pattern : given) {
    const std::string error = CheckPattern(pattern, what);
    if (!error.empty()) return error;
    patterns.emplace_back(pattern);
  }
  return {};
}

// The walk appends a separator to the folder, so that must fit as well.
std::string CheckPath(std::string_view path) {
  // path is not empty here: PrepareJob returns earlier for an empty path unless no folder is read,
  // and in that case it never calls this.
  const bool endsInSeparator = path.back() == kPathSeparator;
  // With limit L, a path of L - 1 characters and no trailing separator needs L and passes, while
  // one of L characters needs L + 1 and fails.
  if (path.size() + (endsInSeparator ? 0 : 1) > kLongPathChars) {
    return "PATH is longer than " + std::to_string(kLongPathChars - 1) + " characters";
  }
  switch (ProbePath(std::string(path).c_str())) {
    case PathKind::Missing:
      return Quoted(path) + ": no such folder";
    case PathKind::Other:
      return Quoted(path) + " is not a folder";
    case PathKind::Folder:
      return {};
  }
  // Reached only for a PathKind value outside the three cases.
  return {};
}

}  // namespace

std::string PrepareJob(const CliOptions& options, JobInputs& inputs) {
  std::string error =
      TakeBlock(options.findFile, options.find, options.escapes, "FIND", inputs.find);
  if (error.empty()) {
    error =
        TakeBlock(options.replaceFile, options.replace, options.escapes, "REPLACE", inputs.replace);
  }
  // Runs after the blocks are read, so an empty block file counts as a missing find text.
  if (error.empty()) error = CheckPresent(options, inputs);
  if (!error.empty()) return error;
  if (inputs.find.find('\0') != std::string::npos) {
    return "the find block holds a NUL byte: it could never match, since text files hold none "
           "and binary files (--binary) are searched for blocks without one";
  }
  error = TakePatterns(options.masks, "the mask", inputs.masks);
  // When no mask is given, *.* becomes the single mask, which keeps masks non-empty.
  if (inputs.masks.empty()) inputs.masks.emplace_back("*.*");
  if (error.empty()) error = TakePatterns(options.excludes, "an exclusion", inputs.excludes);
  if (std::find(inputs.excludes.begin(), inputs.excludes.end(), "") != inputs.excludes.end()) {
    error = "an exclusion (-x) is empty";
  }
  if (error.empty()) error = CheckStdinFilter(options);
  if (error.empty()) error = PreparePattern(options, inputs);
  if (!error.empty()) return error;
  inputs.path = options.path;
  // "-", or nothing for a list of files.
  if (ReadsNoFolder(options)) return {};
  return CheckPath(options.path);
}
