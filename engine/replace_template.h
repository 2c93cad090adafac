// REPLACE of a pattern job: a template that each match expands.
//
//   $1 ${1} ${name}  the text of a group (empty when it took no part in the
//                    match); $0 is the whole match; the digits after $ are
//                    all taken, so $1abc is group 1 then "abc" and $10 is
//                    group 10
//   $$               a dollar
//   \n \r \t \\      LF, CR, tab, a backslash
//   \U \L            upper or lower case for what follows, until \E
//   \u \l            upper or lower case for the next character only
//
// Anything else after a $ or a backslash is a mistake, found with the
// groups that do not exist before a single file is touched. Case follows
// Unicode for UTF-8 text and ASCII for bytes.
#pragma once

#include <string>
#include <string_view>

#include "engine/pattern_matcher.h"

class ReplaceTemplate {
 public:
  // Empty when text is a template for the matcher's pattern; else the
  // mistake, named.
  std::string Parse(std::string_view text, const PatternMatcher& matcher);

  // The same for every match: no group, no change of case.
  bool Constant() const { return constant_; }
  // The replacement of a constant template, escapes decoded.
  const std::string& Text() const { return text_; }
  // The template as given, for PCRE2 to expand.
  const std::string& Source() const { return source_; }

 private:
  std::string source_;
  std::string text_;
  bool constant_ = true;
};

// The expansion of a template for the match in the scratch's data, found
// by code in text, in out (its old content is dropped). Returns 0 or
// PCRE2's error.
int ExpandTemplate(const ReplaceTemplate& replacement, const pcre2_code* code,
                   const MatchScratch& scratch, std::span<const char> text, std::string& out);
