/*
 * Checks and decodes a pattern job's replacement template, then expands it for each match. Parse
 * checks the text as UTF-8 when the matcher is UTF, then TemplateReader walks it once, copying
 * plain bytes and decoded escapes into text_ and clearing constant on any group reference or case
 * change; the first mistake stops the walk and is returned. ExpandTemplate gives the raw source to
 * pcre2_substitute for the match already held in the scratch, growing its output until the
 * expansion fits.
 */
#include "engine/replace_template.h"

#include <algorithm>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsNameChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

bool IsName(std::string_view text) {
  return !text.empty() && !IsDigit(text[0]) && std::all_of(text.begin(), text.end(), IsNameChar);
}

std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

// PCRE2 reads the digits after $ the same way: all of them.
std::string CheckNumber(std::string_view digits, const PatternMatcher& matcher) {
  // Leading zeros are dropped, so "$01" asks for group 1, and all zeros leave an empty number that
  // passes as group 0, the whole match.
  const size_t significant = std::min(digits.find_first_not_of('0'), digits.size());
  const std::string_view number = digits.substr(significant);
  const std::string groups = std::to_string(matcher.Groups());
  // Compared as strings, so no digit run can overflow: with 10 groups, "9" is shorter than "10"
  // and passes, "11" has the same length but sorts above "10" and fails.
  if (number.size() > groups.size() || (number.size() == groups.size() && number > groups)) {
    std::string problem = "REPLACE: there is no group ";
    problem.append(digits).append(" (the pattern has ").append(groups).append(")");
    return problem;
  }
  return {};
}

// A PCRE2 pattern of the text alone, as a literal, tells whether it is valid
// UTF-8, and where it is not, in PCRE2's words.
std::string CheckUtf8(std::string_view text) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // PCRE2_LITERAL takes every byte as itself, so no pattern syntax is read; PCRE2_UTF makes the
  // compile check the encoding and report the error and offset used in the message.
  pcre2_code* code = pcre2_compile(reinterpret_cast<const PCRE2_UCHAR*>(text.data()), text.size(),
                                   PCRE2_UTF | PCRE2_LITERAL, &error, &offset, nullptr);
  if (code != nullptr) {
    pcre2_code_free(code);
    return {};
  }
  std::string problem = "REPLACE is not valid UTF-8 (";
  problem.append(PcreMessage(error)).append(" at offset ").append(std::to_string(offset));
  return problem.append("); --bytes takes it byte for byte");
}

// One step through the template: each reads what follows a $ or a
// backslash at at, moves at past it and adds any constant text to out.
class TemplateReader {
 public:
  TemplateReader(std::string_view text, const PatternMatcher& matcher, std::string& out)
      : text_(text), matcher_(matcher), out_(out) {}

  std::string Read(bool& constant) {
    // at_ is kept in the reader; each branch moves it past what it consumed.
    while (at_ < text_.size()) {
      const char c = text_[at_];
      std::string problem;
      if (c == '$') {
        problem = Dollar(constant);
      } else if (c == '\\') {
        problem = Backslash(constant);
      } else {
        out_ += c;
        ++at_;
      }
      if (!problem.empty()) return problem;
    }
    return {};
  }

 private:
  std::string Dollar(bool& constant) {
    const std::string_view rest = text_.substr(at_ + 1);
    // "$$" writes one dollar and keeps the template constant; every other form after $ names a
    // group.
    if (!rest.empty() && rest[0] == '$') {
      out_ += '$';
      at_ += 2;
      return {};
    }
    constant = false;
    if (!rest.empty() && IsDigit(rest[0])) {
      // find_first_not_of gives npos when the digits run to the end, which min turns into rest's
      // size: for "12ab", 2 digits, and at_ moves past the $ and both.
      const size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
      at_ += 1 + digits;
      return CheckNumber(rest.substr(0, digits), matcher_);
    }
    if (!rest.empty() && rest[0] == '{') return Braced(rest);
    return "REPLACE: a $ must be followed by a group's number, ${number}, ${name} or $ "
           "(write $$ for a dollar)";
  }

  std::string Braced(std::string_view rest) {
    const size_t close = rest.find('}');
    if (close == std::string_view::npos) return "REPLACE: a ${ is not closed by }";
    // rest[0] is the '{': for "${word}x", rest is "{word}x", close is 5, inside is "word" and at_
    // moves 7, past "${word}".
    const std::string_view inside = rest.substr(1, close - 1);
    at_ += 1 + close + 1;
    if (AllDigits(inside)) return CheckNumber(inside, matcher_);
    if (!IsName(inside)) {
      return "REPLACE: ${" + std::string(inside) + "} is neither a group's number nor a name";
    }
    if (!matcher_.HasGroup(inside)) return "REPLACE: there is no group named " + Quoted(inside);
    return {};
  }

  std::string Backslash(bool& constant) {
    // A backslash as the last byte has no escape to read.
    if (at_ + 1 == text_.size()) return "REPLACE: a backslash ends it (write \\\\ for one)";
    const char escape = text_[at_ + 1];
    at_ += 2;
    switch (escape) {
      case 'n':
        out_ += '\n';
        return {};
      case 'r':
        out_ += '\r';
        return {};
      case 't':
        out_ += '\t';
        return {};
      case '\\':
        out_ += '\\';
        return {};
      // Case changes are left to PCRE2 at expansion: nothing goes to out_ and the template is no
      // longer constant.
      case 'U':
      case 'L':
      case 'u':
      case 'l':
      case 'E':
        constant = false;
        return {};
      default:
        break;
    }
    std::string problem = "REPLACE: unknown escape \\";
    problem += escape;
    if (IsDigit(escape)) problem.append(" (a group is $").append(1, escape).append(")");
    return problem;
  }

  std::string_view text_;
  const PatternMatcher& matcher_;
  std::string& out_;
  size_t at_ = 0;
};

}  // namespace

// Reset so that a ReplaceTemplate can be parsed again; source_ keeps the raw text that PCRE2
// expands.
std::string ReplaceTemplate::Parse(std::string_view text, const PatternMatcher& matcher) {
  source_ = text;
  text_.clear();
  constant_ = true;
  // Only a UTF matcher needs valid UTF-8 here; in byte mode any bytes pass.
  if (matcher.Utf()) {
    std::string problem = CheckUtf8(text);
    if (!problem.empty()) return problem;
  }
  return TemplateReader(text, matcher, text_).Read(constant_);
}

// PCRE2 expands the template for the match it found: it reads the same
// syntax as Parse (Parse lets nothing else through), and its case changes
// know Unicode.
int ExpandTemplate(const ReplaceTemplate& replacement, const pcre2_code* code,
                   const MatchScratch& scratch, std::span<const char> text, std::string& out) {
  // The match already in the scratch is used, only its expansion is written, \U \L and the escapes
  // are understood, unset groups expand empty, and a short buffer reports the length it needs.
  constexpr uint32_t kOptions = PCRE2_SUBSTITUTE_MATCHED | PCRE2_SUBSTITUTE_REPLACEMENT_ONLY |
                                PCRE2_SUBSTITUTE_EXTENDED | PCRE2_SUBSTITUTE_UNSET_EMPTY |
                                PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_NO_UTF_CHECK;
  const std::string& source = replacement.Source();
  // The buffer is at least the template's size plus 64, or what a previous call left it, so later
  // matches rarely need a second call.
  out.resize(std::max<size_t>(out.capacity(), source.size() + 64));
  for (;;) {
    PCRE2_SIZE length = out.size();
    const int result = pcre2_substitute(
        code, reinterpret_cast<const PCRE2_UCHAR*>(text.data()), text.size(), 0, kOptions,
        scratch.Data(), scratch.Context(), reinterpret_cast<const PCRE2_UCHAR*>(source.data()),
        source.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
    // A buffer too small gives PCRE2_ERROR_NOMEMORY with length set to the size needed; one resize
    // and a retry then fit the whole expansion.
    if (result == PCRE2_ERROR_NOMEMORY && length > out.size()) {
      out.resize(length);
      continue;
    }
    // On success length is the expansion's size; on an error out is emptied and PCRE2's negative
    // code returned.
    out.resize(result < 0 ? 0 : length);
    return result < 0 ? result : 0;
  }
}
