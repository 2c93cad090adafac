/*
 * Tests the report text. Every table code and several codes outside it are named. Addresses are
 * printed with leading zeros, a long text is cut to 63 characters, and only codes with a severity
 * bit count as reportable.
 */
#include "runtime/fatal_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct CodeCase {
  uint32_t code;
  const char* text;
};

// Runs the same check once per CodeCase below.
class ExceptionCodeTextTest : public testing::TestWithParam<CodeCase> {};

TEST_P(ExceptionCodeTextTest, NamesTheCode) {
  char digits[9];
  EXPECT_STREQ(ExceptionCodeText(GetParam().code, digits), GetParam().text);
}

// Each case gets a test name built from its code, so a failure names the code.
INSTANTIATE_TEST_SUITE_P(
    Codes, ExceptionCodeTextTest,
    testing::Values(CodeCase{0xC0000005, "ACCESS_VIOLATION"},
                    CodeCase{0xC0000096, "ILLEGAL_INSTRUCTION"},
                    CodeCase{0xC00000FD, "STACK_OVERFLOW"}, CodeCase{0xC000008E, "DIVIDE_BY_ZERO"},
                    CodeCase{0xC0000094, "DIVIDE_BY_ZERO"}, CodeCase{0xC000008D, "FLOAT_DENORMAL"},
                    CodeCase{0xC0000091, "FLOAT_OVERFLOW"}, CodeCase{0xC0000093, "FLOAT_UNDERFLOW"},
                    CodeCase{0xC000008F, "FLOAT_INEXACT"},
                    // Outside the table: the code's own eight digits.
                    CodeCase{0xC000001D, "C000001D"}, CodeCase{0xE06D7363, "E06D7363"},
                    CodeCase{0x80000003, "80000003"}, CodeCase{0x4001000A, "4001000A"},
                    CodeCase{0xC0000090, "C0000090"}),
    [](const testing::TestParamInfo<CodeCase>& info) {
      char name[16];
      // Names such as "CodeC0000005" contain only letters and digits, which parameterized test
      // names need.
      std::snprintf(name, sizeof name, "Code%08X", static_cast<unsigned>(info.param.code));
      return std::string(name);
    });

// Addresses are written with two digits per byte of an address: eight on
// the 32-bit Windows program, sixteen on a 64-bit build.
std::string Digits(const char* low8) {
  // On 64-bit, eight zeros go before the low digits, so "00ABCDEF" becomes "0000000000ABCDEF". On
  // 32-bit, nothing is added.
  return std::string(2 * sizeof(uintptr_t) - 8, '0') + low8;
}

TEST(FormatFatalReport, WritesUpperCaseDigitsWithLeadingZeros) {
  for (const auto& [address, low8] : {std::pair<uintptr_t, const char*>{0x004021D0, "004021D0"},
                                      {0, "00000000"},
                                      {0xFFFFFFFF, "FFFFFFFF"},
                                      {0xABCDEF, "00ABCDEF"}}) {
    char report[kFatalReportCapacity];
    FormatFatalReport(address, "TEXT", report);
    EXPECT_EQ(std::string(report), "at " + Digits(low8) + " -> TEXT");
  }
}

TEST(FormatFatalReport, CutsALongTextAtSixtyThreeCharacters) {
  const std::string text(200, 'm');
  char report[kFatalReportCapacity];
  // Fills the buffer with '#' first, so a missing NUL or a stray byte shows up in the compared
  // string.
  std::memset(report, '#', sizeof report);
  FormatFatalReport(0x1234, text.c_str(), report);
  const std::string prefix = "at " + Digits("00001234") + " -> ";
  EXPECT_EQ(std::strlen(report), kFatalReportCapacity - 1);
  // The prefix is 15 characters on 32-bit, leaving 48 'm's, and 23 on 64-bit, leaving 40.
  EXPECT_EQ(std::string(report),
            prefix + std::string(kFatalReportCapacity - 1 - prefix.size(), 'm'));
}

TEST(IsReportableCode, OnlyCodesWithASeverityBitSet) {
  EXPECT_TRUE(IsReportableCode(0xC0000005));
  EXPECT_TRUE(IsReportableCode(0x80000003));
  // Only bit 30 is set here, and that is still enough.
  EXPECT_TRUE(IsReportableCode(0x40010006));
  EXPECT_FALSE(IsReportableCode(0x00000000));
  // The largest value with neither top bit set.
  EXPECT_FALSE(IsReportableCode(0x3FFFFFFF));
}

}  // namespace
