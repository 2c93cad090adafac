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

// Whether the job finds exactly what the block matcher finds for find, with
// the template's constant text as the replacement: a pattern of plain
// characters (no metacharacter, no escape), matched case-sensitively and
// not as whole words, with a constant template. Such a job runs as a literal
// one, on the literal fast path. (The bytes of a valid UTF-8 pattern never
// match inside a character of the text: its first byte begins a character,
// and its other bytes are that character's and the next ones'.)
bool ActsAsLiteral(std::string_view find, const PatternOptions& options, const PatternJob& job);
