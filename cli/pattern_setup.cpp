/*
 * Turns -E's options into a compiled pattern job and tells which jobs take their files from a list
 * or stdin instead of a folder. PreparePattern returns the compile or REPLACE problem as text;
 * when the compiled pattern acts as a literal it keeps only the replacement's text and drops the
 * pattern, so the job runs as a plain one.
 */
#include "cli/pattern_setup.h"

std::string PreparePattern(const CliOptions& options, JobInputs& inputs) {
  if (!options.regex) return {};
  PatternOptions pattern;
  pattern.ignoreCase = options.ignoreCase;
  pattern.dotAll = options.dotAll;
  pattern.wholeWords = options.wholeWords;
  pattern.bytes = options.bytes;
  // A limit of 0 leaves PatternOptions' own default in place.
  if (options.matchLimit != 0) pattern.matchLimit = options.matchLimit;
  std::string problem;
  inputs.pattern = MakePatternJob(inputs.find, inputs.replace, pattern, problem);
  if (inputs.pattern && ActsAsLiteral(inputs.find, pattern, *inputs.pattern)) {
    inputs.replace = inputs.pattern->replacement.Text();
    inputs.pattern.reset();
  }
  return problem;
}

bool ReadsNoFolder(const CliOptions& options) {
  return options.filesFrom != nullptr || FiltersStdin(options);
}

bool FiltersStdin(const CliOptions& options) {
  return options.path == "-";
}

std::string CheckStdinFilter(const CliOptions& options) {
  if (!FiltersStdin(options) || !options.preview) return {};
  return "PATH - writes its result to standard output: it takes no --preview";
}
