// The template of a pattern job, checked against its pattern before any file
// is touched: what is accepted, what is constant, and each mistake named.
#include "engine/replace_template.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pattern_job.h"

namespace {

struct TemplateCase {
  const char* pattern;
  const char* replace;
  const char* problem;  // "": accepted; else part of the message
};

// Each case goes through MakePatternJob, so the pattern's compile errors and the template's
// mistakes are both checked before any file. "$01" passes because leading zeros are dropped, "$10"
// needs the ten groups given, and the 22-digit group number shows the string comparison that
// cannot overflow.
const TemplateCase kCases[] = {
    {"(a)", "$1 ${1} $0 $$ \\n\\r\\t\\\\ \\U\\L\\u\\l\\E", ""},
    {"(?<word>a)", "${word}", ""},
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "$10", ""},
    {"(a)", "$01", ""},
    {"(a)", "$2", "REPLACE: there is no group 2 (the pattern has 1)"},
    {"a", "$1", "REPLACE: there is no group 1 (the pattern has 0)"},
    {"(a)", "${2}", "REPLACE: there is no group 2"},
    {"(a)", "$1000000000000000000000", "REPLACE: there is no group 1000000000000000000000"},
    {"(?<word>a)", "${wort}", "REPLACE: there is no group named 'wort'"},
    {"(a)", "$name", "REPLACE: a $ must be followed by a group's number"},
    {"(a)", "cost: 5$", "REPLACE: a $ must be followed by a group's number"},
    {"(a)", "${1", "REPLACE: a ${ is not closed by }"},
    {"(a)", "${1:-x}", "REPLACE: ${1:-x} is neither a group's number nor a name"},
    {"(a)", "${}", "REPLACE: ${} is neither"},
    {"(a)", "\\q", "REPLACE: unknown escape \\q"},
    {"(a)", "\\1", "REPLACE: unknown escape \\1 (a group is $1)"},
    {"(a)", "\\x41", "REPLACE: unknown escape \\x"},
    {"(a)", "tail\\", "REPLACE: a backslash ends it"},
    {"(a)", "caf\xE9", "REPLACE is not valid UTF-8"},
    {"(", "x", "FIND: missing closing parenthesis at offset 1"},
    {"a{2,1}", "x", "FIND: numbers out of order"},
};

TEST(ReplaceTemplate, MistakesAreNamedBeforeAnyFile) {
  for (const TemplateCase& c : kCases) {
    std::string problem;
    const auto job = MakePatternJob(c.pattern, c.replace, {}, problem);
    // An empty expected problem means the job must be made; otherwise only part of the message
    // must appear, so the message may carry more detail.
    if (c.problem[0] == '\0') {
      EXPECT_NE(job, nullptr) << c.replace << ": " << problem;
    } else {
      EXPECT_EQ(job, nullptr) << c.replace;
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.replace << ": " << problem;
    }
  }
}

// With bytes set the UTF-8 check is skipped, so a template that fails it in the case table is
// accepted here.
TEST(ReplaceTemplate, BytesTakeATemplateThatIsNotUtf8) {
  PatternOptions bytes;
  bytes.bytes = true;
  std::string problem;
  EXPECT_NE(MakePatternJob("(a)", "caf\xE9$1", bytes, problem), nullptr) << problem;
}

struct ConstantCase {
  const char* replace;
  bool constant;
  std::string text;  // for a constant template
};

const ConstantCase kConstants[] = {
    {"plain", true, "plain"}, {"a\\tb\\\\n$$", true, "a\tb\\n$"}, {"", true, ""}, {"$1", false, ""},
    {"\\Ux", false, ""},
};

TEST(ReplaceTemplate, AConstantTemplateIsDecodedOnce) {
  std::string problem;
  const auto matcher = PatternMatcher::Compile("(a)", {}, problem);
  ASSERT_NE(matcher, nullptr) << problem;
  for (const ConstantCase& c : kConstants) {
    ReplaceTemplate parsed;
    EXPECT_EQ(parsed.Parse(c.replace, *matcher), "") << c.replace;
    EXPECT_EQ(parsed.Constant(), c.constant) << c.replace;
    // Text is compared only for constant templates; the others are expanded by PCRE2 for each
    // match.
    if (c.constant) {
      EXPECT_EQ(parsed.Text(), c.text) << c.replace;
    }
  }
}

}  // namespace
