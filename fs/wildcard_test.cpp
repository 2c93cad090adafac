#include "fs/wildcard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fs/mask_cases_test_support.h"

namespace {

TEST(WildcardMatch, GivesTheWindowsVerdicts) {
  for (const MaskCase& c : kMaskCases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

TEST(WildcardMatch, EdgesOfTheRules) {
  EXPECT_FALSE(WildcardMatch("", "a"));
  EXPECT_FALSE(WildcardMatch("a??", "ab"));    // '?' is exactly one character
  EXPECT_TRUE(WildcardMatch("*.", "README"));  // "*." keeps its DOS meaning
  EXPECT_FALSE(WildcardMatch("*.", "a.b"));
  EXPECT_FALSE(WildcardMatch("*.", "a.b.c"));
  EXPECT_FALSE(WildcardMatch("a..*", "a"));  // only one dot may match the end
  EXPECT_FALSE(WildcardMatch("a.b", "a"));
  EXPECT_TRUE(WildcardMatch("a.b", "A.B"));
  EXPECT_FALSE(WildcardMatch("\xC4", "\xE4"));  // only ASCII letters fold
  EXPECT_TRUE(WildcardMatch("\xC4*", "\xC4x"));
  EXPECT_TRUE(WildcardMatch("[a]", "[A]"));  // no character classes
  EXPECT_FALSE(WildcardMatch("[a]", "a"));
  EXPECT_TRUE(WildcardMatch("*a*.", "a.a"));  // an earlier star takes the last dot
  EXPECT_TRUE(WildcardMatch("**.", "a.b"));   // so does a star before the stopping one
  EXPECT_FALSE(WildcardMatch("*", std::string(256, 'a')));
  EXPECT_TRUE(WildcardMatch("*", std::string(255, 'a')));
}

// The rules stated literally, trying every split: slow but plainly right.
bool Reference(std::string_view p, std::string_view n) {
  if (n.empty()) {
    int dots = 0;
    for (char c : p) {
      if (c == '.') ++dots;
      if (c != '.' && c != '*') return false;
    }
    return dots <= 1;
  }
  if (p.empty()) return false;
  if (p[0] == '*') {
    const bool stopsAtLastDot = p.size() > 1 && p[1] == '.';
    const bool atLastDot = n[0] == '.' && n.find('.', 1) == n.npos;
    const bool mayTake = !(stopsAtLastDot && atLastDot);
    return Reference(p.substr(1), n) || (mayTake && Reference(p, n.substr(1)));
  }
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (p[0] == '?' || fold(p[0]) == fold(n[0])) return Reference(p.substr(1), n.substr(1));
  return false;
}

TEST(WildcardMatch, AgreesWithTheLiteralRulesOnRandomInputs) {
  std::mt19937 random(12345);
  const std::string patternChars = "ab.*?A";
  const std::string nameChars = "abB.";
  for (int round = 0; round < 200000; ++round) {
    std::string pattern(random() % 9, ' ');
    for (char& c : pattern) c = patternChars[random() % patternChars.size()];
    std::string name(random() % 9, ' ');
    for (char& c : name) c = nameChars[random() % nameChars.size()];
    ASSERT_EQ(WildcardMatch(pattern, name), Reference(pattern, name)) << pattern << " / " << name;
  }
}

TEST(WildcardMatch, LongInputsStayFast) {
  const std::string name(255, 'a');
  std::string pattern;
  for (int i = 0; i < 86; ++i) pattern += "*a";
  pattern += "*b";
  EXPECT_FALSE(WildcardMatch(pattern, name));
}

}  // namespace
