#include "cli/job_setup.h"

#include <cstdio>
#include <memory>

#include "app/validate.h"
#include "cli/console.h"
#include "cli/escapes.h"
#include "cli/pattern_setup.h"
#include "common/text.h"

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
  block.resize(kMaxBlockBytes + 1);
  const size_t got = std::fread(block.data(), 1, block.size(), file.get());
  block.resize(got);
  return std::ferror(file.get()) == 0;
}

std::string TakeBlock(const char* fileName, std::string_view typed, bool escapes, const char* what,
                      std::string& block) {
  if (fileName != nullptr) {
    if (!ReadBlockFile(fileName, block)) return "cannot read " + Quoted(fileName);
  } else if (escapes) {
    const std::string error = DecodeEscapes(typed, block);
    if (!error.empty()) return std::string(what) + ": " + error;
  } else {
    block = typed;
  }
  if (block.size() > kMaxBlockBytes) {
    return std::string(what) + " is longer than " + std::to_string(kMaxBlockBytes) + " bytes";
  }
  return {};
}

// The dialog's own check decides which input is missing, in its order and words.
std::string CheckPresent(const CliOptions& options, const JobInputs& inputs) {
  Settings present{};
  present.find[0] = inputs.find.empty() ? '\0' : 'x';
  present.path[0] = options.path.empty() && !ReadsNoFolder(options) ? '\0' : 'x';
  present.mask[0] = options.mask.empty() ? '\0' : 'x';
  const ValidationResult result = ValidateInputs(present);
  return result.ok ? std::string() : result.message;
}

// The walk appends a separator to the folder, so that must fit as well.
std::string CopyPath(std::string_view path, char (&buffer)[kPathCapacity]) {
  const bool endsInSeparator = path.back() == kPathSeparator;
  if (path.size() + (endsInSeparator ? 0 : 1) > kPathChars) {
    return "PATH is longer than " + std::to_string(kPathChars - 1) + " characters";
  }
  TextAssign({path.data(), path.size()}, buffer);
  switch (ProbePath(buffer)) {
    case PathKind::Missing:
      return Quoted(path) + ": no such folder";
    case PathKind::Other:
      return Quoted(path) + " is not a folder";
    case PathKind::Folder:
      return {};
  }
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
  if (error.empty()) error = CheckPresent(options, inputs);
  if (!error.empty()) return error;
  if (inputs.find.find('\0') != std::string::npos) {
    return "the find block holds a NUL byte: it could never match, since files are searched "
           "only up to their first NUL byte";
  }
  if (options.mask.find_first_of(kSeparators) != std::string_view::npos) {
    return "the mask names files, not folders: it cannot hold a path separator";
  }
  if (options.mask.size() > kPathChars) {
    return "the mask is longer than " + std::to_string(kPathChars) + " characters";
  }
  TextAssign({options.mask.data(), options.mask.size()}, inputs.mask);
  error = CheckStdinFilter(options);
  if (error.empty()) error = PreparePattern(options, inputs);
  if (!error.empty()) return error;
  if (ReadsNoFolder(options)) {
    // "-", or nothing for a list of files.
    inputs.path[0] = '\0';
    if (!options.path.empty()) TextAssign({options.path.data(), options.path.size()}, inputs.path);
    return {};
  }
  return CopyPath(options.path, inputs.path);
}
