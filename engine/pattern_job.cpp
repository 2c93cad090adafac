/*
 * Compiles FIND, then parses REPLACE against the compiled pattern, and tells when such a job may
 * run as a plain literal.
 */
#include "engine/pattern_job.h"

std::shared_ptr<const PatternJob> MakePatternJob(std::string_view find, std::string_view replace,
                                                 const PatternOptions& options,
                                                 std::string& problem) {
  auto job = std::make_shared<PatternJob>();
  job->matcher = PatternMatcher::Compile(find, options, problem);
  if (job->matcher == nullptr) {
    // Compile wrote the problem; only the "FIND: " prefix is added.
    problem.insert(0, "FIND: ");
    return nullptr;
  }
  problem = job->replacement.Parse(replace, *job->matcher);
  if (!problem.empty()) return nullptr;
  return job;
}

bool ActsAsLiteral(std::string_view find, const PatternOptions& options, const PatternJob& job) {
  constexpr std::string_view kMetacharacters = "\\^$.|?*+()[]{}";
  // Each condition could make the pattern match or write something a literal job would not.
  return !options.ignoreCase && !options.wholeWords && job.replacement.Constant() &&
         find.find_first_of(kMetacharacters) == std::string_view::npos;
}
