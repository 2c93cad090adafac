/*
 * A table-driven test of SafeName. Each row pairs raw name bytes with the exact printed form, and
 * one parameterised test checks each row. Some names must come back unchanged: plain, empty,
 * quotes and backslashes alone, and multibyte characters up to U+10FFFF. Others must be quoted and
 * escaped: ESC, the named escapes, NUL, DEL, C1 controls, and invalid, overlong, surrogate,
 * out-of-range, truncated or stray UTF-8 bytes.
 */
#include "cli/safe_name.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace std::string_view_literals;

struct NameCase {
  std::string_view name;
  std::string_view printed;
};

// The sv suffix keeps the embedded NUL in the name's length. The "csi" literal is split so that
// 31m is not read as part of the \x9B hex escape.
const NameCase kCases[] = {
    {"plain.txt", "plain.txt"},
    {"", ""},
    {"say \"hi\" \\ there.txt", "say \"hi\" \\ there.txt"},
    {"日本語.txt", "日本語.txt"},
    {"résumé.txt", "résumé.txt"},
    {"nbsp\xC2\xA0.txt", "nbsp\xC2\xA0.txt"},                    // U+00A0 follows C1
    {"max\xF4\x8F\xBF\xBF.txt", "max\xF4\x8F\xBF\xBF.txt"},      // U+10FFFF
    {"emoji\xF0\x9F\x98\x80.txt", "emoji\xF0\x9F\x98\x80.txt"},  // U+1F600
    {"\x1B[31mred.txt", R"("\x1B[31mred.txt")"},
    {"line\nbreak.txt", R"("line\nbreak.txt")"},
    {"\a\b\t\n\v\f\r.txt", R"("\a\b\t\n\v\f\r.txt")"},
    {"nul\0.txt"sv, R"("nul\x00.txt")"},
    {"del\x7F.txt", R"("del\x7F.txt")"},
    {"csi\xC2\x9B"
     "31m.txt",
     R"("csi\xC2\x9B31m.txt")"},
    {"c1\xC2\x80.txt", R"("c1\xC2\x80.txt")"},
    {"bad\xFF.txt", R"("bad\xFF.txt")"},
    {"overlong\xC0\xAF.txt", R"("overlong\xC0\xAF.txt")"},
    {"overlong\xE0\x80\xAF.txt", R"("overlong\xE0\x80\xAF.txt")"},
    {"overlong\xF0\x8F\xBF\xBF.txt", R"("overlong\xF0\x8F\xBF\xBF.txt")"},
    {"surrogate\xED\xA0\x80.txt", R"("surrogate\xED\xA0\x80.txt")"},
    {"beyond\xF4\x90\x80\x80.txt", R"("beyond\xF4\x90\x80\x80.txt")"},
    {"truncated\xE6\x97", R"("truncated\xE6\x97")"},
    {"\x80stray.txt", R"("\x80stray.txt")"},
    {"q\"b\\\n.txt", R"("q\"b\\\n.txt")"},
    {"é\t日.txt", R"("é\t日.txt")"},
};

// googletest shows a failing parameter through PrintTo; going through SafeName keeps raw control
// bytes out of the test log.
void PrintTo(const NameCase& c, std::ostream* out) {
  *out << SafeName(c.name);
}

class SafeNameTable : public testing::TestWithParam<NameCase> {};

TEST_P(SafeNameTable, PrintsTheNameSafely) {
  EXPECT_EQ(SafeName(GetParam().name), GetParam().printed);
}

// ValuesIn makes one test instance per kCases row, so each failure names its row.
INSTANTIATE_TEST_SUITE_P(Cases, SafeNameTable, testing::ValuesIn(kCases));

}  // namespace
