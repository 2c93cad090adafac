// The pattern matcher: FIND as a PCRE2 regular expression, compiled once per
// job and shared by every parallel job, each of which matches with scratch
// memory of its own.
//
// Lines end at CR LF, LF or CR alike: ^ and $ match at every line's start
// and end, and . matches no line end unless dotAll. Text is UTF-8 unless
// bytes: a byte sequence that is not valid UTF-8 never matches and stops
// every match that reaches it. The work of one match is bounded by PCRE2's
// match, depth and heap limits, which count steps and bytes, never time, so
// a file gives the same answer on every run.
//
// A text of ASCII bytes alone is matched with a second compile of the
// pattern without UTF-8, which runs several times faster and matches the
// same there: every ASCII byte is one character, valid, with the same case,
// class and properties in both.
#pragma once

#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// PCRE2's own default: far more than any sane pattern needs on any line.
inline constexpr uint32_t kDefaultMatchLimit = 10'000'000;

struct PatternOptions {
  bool ignoreCase = false;  // Unicode case folding for UTF-8 text
  bool dotAll = false;      // . matches line ends as well
  bool wholeWords = false;  // a match must begin and end at a word boundary
  bool bytes = false;       // match bytes (Latin-1, ANSI), not UTF-8 characters
  uint32_t matchLimit = kDefaultMatchLimit;
};

class PatternMatcher {
 public:
  // Null, with the problem in PCRE2's words and where in the pattern it
  // lies, when the pattern does not compile.
  static std::unique_ptr<PatternMatcher> Compile(std::string_view pattern,
                                                 const PatternOptions& options,
                                                 std::string& problem);
  ~PatternMatcher();
  PatternMatcher(const PatternMatcher&) = delete;
  PatternMatcher& operator=(const PatternMatcher&) = delete;

  const pcre2_code* Code() const { return code_; }
  // The code to match text with: the compile without UTF-8 when text is
  // ASCII and there is one.
  const pcre2_code* CodeFor(std::span<const char> text) const;
  bool Utf() const { return utf_; }
  uint32_t MatchLimit() const { return matchLimit_; }
  // Capture groups, not counting the whole match (group 0).
  uint32_t Groups() const;
  // Whether a group of that name exists.
  bool HasGroup(std::string_view name) const;

 private:
  PatternMatcher(pcre2_code* code, pcre2_code* asciiCode, bool utf, uint32_t matchLimit)
      : code_(code), asciiCode_(asciiCode), utf_(utf), matchLimit_(matchLimit) {}

  pcre2_code* code_;
  pcre2_code* asciiCode_;  // null when there is no such compile
  bool utf_;
  uint32_t matchLimit_;
};

// PCRE2's message for an error code.
std::string PcreMessage(int error);

// Why a search ended without a match.
enum class MatchStatus : uint8_t { Found, NoMore, MatchLimit, DepthLimit, HeapLimit, Failed };

// One parallel job's memory for matching: the match data (the groups of the
// last match), the limits and the JIT's stack.
class MatchScratch {
 public:
  explicit MatchScratch(const PatternMatcher& matcher);
  ~MatchScratch();
  MatchScratch(const MatchScratch&) = delete;
  MatchScratch& operator=(const MatchScratch&) = delete;

  pcre2_match_data* Data() const { return data_; }
  pcre2_match_context* Context() const { return context_; }

 private:
  pcre2_match_data* data_;
  pcre2_match_context* context_;
  pcre2_jit_stack* stack_;
};

// Every match in a text, left to right, never overlapping. An empty match
// is followed by a search for a non-empty one at the same place, so x*
// over "abc" matches four times, before each letter and at the end, as in
// Perl; the place between the CR and the LF of a line end is never tried.
class MatchCursor {
 public:
  // code: one of the matcher's (CodeFor).
  MatchCursor(const pcre2_code* code, MatchScratch& scratch, std::span<const char> text);

  // Found: Start() and End() give the match, and the scratch's data its
  // groups. Any other status is final. With Failed, Error() is PCRE2's code.
  MatchStatus Next();
  size_t Start() const { return start_; }
  size_t End() const { return end_; }
  int Error() const { return error_; }

 private:
  const pcre2_code* code_;
  MatchScratch& scratch_;
  std::span<const char> text_;
  size_t from_ = 0;
  size_t start_ = 0;
  size_t end_ = 0;
  bool lastEmpty_ = false;
  int error_ = 0;
};

bool IsAscii(std::span<const char> text);

// The words for a limit's status: "match limit" and so on.
const char* LimitWords(MatchStatus status);
