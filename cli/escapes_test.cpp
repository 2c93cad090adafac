/*
 * Table-driven test of DecodeEscapes: each case gives the input and either the expected bytes or
 * the exact error text, and one parameterized test checks both.
 */
#include "cli/escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct EscapeCase {
  std::string text;
  std::string decoded;  // when error is empty
  std::string error;
};

// The NUL case uses the s suffix so the expected string keeps its embedded zero byte instead of
// ending there.
const EscapeCase kCases[] = {
    {"plain text", "plain text", ""},
    {"", "", ""},
    {R"(a\nb\r\nc\td)", "a\nb\r\nc\td", ""},
    {R"(back\\slash\\n)", R"(back\slash\n)", ""},
    {R"(\x41\x62\x0a\xFF\xfe)", "Ab\n\xFF\xFE", ""},
    {R"(nul\x00here)", "nul\0here"s, ""},
    {R"(\x4)", "", R"(\x needs two hex digits, as in \x0A)"},
    {R"(\x4g)", "", R"(\x needs two hex digits, as in \x0A)"},
    {R"(\x)", "", R"(\x needs two hex digits, as in \x0A)"},
    {R"(ends in \)", "", R"(a backslash ends the text; write \\ for a backslash)"},
    {R"(\q)", "", R"(unknown escape \q (known: \n \r \t \\ \xHH))"},
    {R"(\0)", "", R"(unknown escape \0 (known: \n \r \t \\ \xHH))"},
};

// Failure output names a case by its input.
void PrintTo(const EscapeCase& c, std::ostream* out) {
  *out << "'" << c.text << "'";
}

class EscapeTable : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTable, DecodesOrExplains) {
  const EscapeCase& c = GetParam();
  // A non-empty starting value shows that decoding clears what decoded held.
  std::string decoded = "stale";
  EXPECT_EQ(DecodeEscapes(c.text, decoded), c.error);
  if (c.error.empty()) {
    EXPECT_EQ(decoded, c.decoded);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapeTable, testing::ValuesIn(kCases));

}  // namespace
