// A pattern job's FIND and REPLACE, compiled and checked before any file is
// touched, and shared by every parallel job.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/pattern_matcher.h"
#include "engine/replace_template.h"

struct PatternJob {
  std::unique_ptr<PatternMatcher> matcher;
  ReplaceTemplate replacement;
};

// Null, with the problem named ("FIND: ...", "REPLACE: ..."), when the
// pattern does not compile or the template does not fit it.
std::shared_ptr<const PatternJob> MakePatternJob(std::string_view find, std::string_view replace,
                                                 const PatternOptions& options,
                                                 std::string& problem);
