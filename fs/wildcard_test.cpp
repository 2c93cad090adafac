#include "fs/wildcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/utf8.h"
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

using Characters = std::vector<std::string_view>;

// The text cut into characters: bytes, or UTF-8 characters (a byte that
// starts none standing alone).
Characters Split(std::string_view text, bool utf8) {
  Characters characters;
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8 ? std::max<size_t>(Utf8CharLength(text.substr(at)), 1) : 1;
    characters.push_back(text.substr(at, length));
    at += length;
  }
  return characters;
}

bool IsLastDot(std::span<const std::string_view> n) {
  return n[0] == "." && std::find(n.begin() + 1, n.end(), ".") == n.end();
}

// The rules stated literally, trying every split: slow but plainly right.
bool Reference(std::span<const std::string_view> p, std::span<const std::string_view> n) {
  if (n.empty()) {
    int dots = 0;
    for (std::string_view c : p) {
      if (c == ".") ++dots;
      if (c != "." && c != "*") return false;
    }
    return dots <= 1;
  }
  if (p.empty()) return false;
  if (p[0] == "*") {
    const bool stopsAtLastDot = p.size() > 1 && p[1] == ".";
    const bool mayTake = !(stopsAtLastDot && IsLastDot(n));
    return Reference(p.subspan(1), n) || (mayTake && Reference(p, n.subspan(1)));
  }
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  const bool same =
      p[0].size() == n[0].size() && std::equal(p[0].begin(), p[0].end(), n[0].begin(),
                                               [&](char a, char b) { return fold(a) == fold(b); });
  if (p[0] == "?" || same) return Reference(p.subspan(1), n.subspan(1));
  return false;
}

bool Reference(std::string_view p, std::string_view n, bool utf8) {
  return Reference(Split(p, utf8), Split(n, utf8));
}

// Random masks and names over a few characters, dots and wildcards.
std::string RandomText(std::mt19937& random, const std::vector<std::string>& pieces) {
  std::string text;
  for (size_t count = random() % 9; count > 0; --count) text += pieces[random() % pieces.size()];
  return text;
}

TEST(WildcardMatch, AgreesWithTheLiteralRulesOnRandomInputs) {
  std::mt19937 random(12345);
  const std::vector<std::string> patternChars = {"a", "b", ".", "*", "?", "A"};
  const std::vector<std::string> nameChars = {"a", "b", "B", "."};
  for (int round = 0; round < 200000; ++round) {
    const std::string pattern = RandomText(random, patternChars);
    const std::string name = RandomText(random, nameChars);
    ASSERT_EQ(WildcardMatch(pattern, name), Reference(pattern, name, false))
        << pattern << " / " << name;
  }
}

// Characters of two, three and four bytes, and bytes that start none.
TEST(WildcardMatchUtf8, AgreesWithTheLiteralRulesOnRandomInputs) {
  std::mt19937 random(54321);
  const std::vector<std::string> letters = {
      "a", "\xC3\xA9", "\xC3\x89", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xE9", "\x80", "\xE6\x97"};
  std::vector<std::string> patternChars = letters;
  for (const char* wild : {"*", "?", ".", "A"}) patternChars.emplace_back(wild);
  std::vector<std::string> nameChars = letters;
  nameChars.emplace_back(".");
  for (int round = 0; round < 100000; ++round) {
    const std::string pattern = RandomText(random, patternChars);
    const std::string name = RandomText(random, nameChars);
    ASSERT_EQ(WildcardMatchUtf8(pattern, name), Reference(pattern, name, true))
        << pattern << " / " << name;
  }
}

struct Utf8Case {
  const char* pattern;
  const char* name;
  bool utf8;   // WildcardMatchUtf8
  bool bytes;  // WildcardMatch
};

const Utf8Case kUtf8Cases[] = {
    {"r?sum?.txt", "r\xC3\xA9sum\xC3\xA9.txt", true, false},               // résumé.txt
    {"R?SUM?.TXT", "r\xC3\xA9sum\xC3\xA9.txt", true, false},               // ASCII letters fold
    {"???.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", true, false},  // 日本語.txt
    {"?????????.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", false, true},
    {"\xE6\x97\xA5*", "\xE6\x97\xA5\xE6\x9C\xAC.txt", true, true},
    {"*.txt", "\xE6\x97\xA5.txt", true, true},
    {"?.txt", "\xF0\x9F\x98\x80.txt", true, false},  // a character of four bytes
    {"\xC3\x89*", "\xC3\xA9.txt", false, false},     // É and é: only ASCII folds
    {"?", "\xFF", true, true},                       // a byte that starts no character
    {"?", "\xC3", true, true},                       // a lead byte alone
    {"?x", "\xE6\x97x", false, false},               // a sequence cut short: two characters
    {"??x", "\xE6\x97x", true, true},
    {"???", "\xED\xA0\x80", true, true},  // an encoded surrogate: three bytes
    {"?", "\xED\xA0\x80", false, false},
    {"??", "\xC0\xAF", true, true},  // an overlong form: two bytes
    {"a?b",
     "a\xE9"
     "b",
     true, true},  // Latin-1 é: one byte either way
    {"\xE9*", "\xE9t\xE9", true, true},
    {"*.", "\xE6\x97\xA5", true, true},
    {"\xE6\x97\xA5.*", "\xE6\x97\xA5", true, true},
    {"*.", "\xC3\xA9.\xC3\xA9", false, false},
};

TEST(WildcardMatchUtf8, CountsUtf8CharactersWhereTheByteMatcherCountsBytes) {
  for (const Utf8Case& c : kUtf8Cases) {
    EXPECT_EQ(WildcardMatchUtf8(c.pattern, c.name), c.utf8) << c.pattern << " / " << c.name;
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.bytes) << c.pattern << " / " << c.name;
  }
}

TEST(WildcardMatchUtf8, GivesTheWindowsVerdictsOnAsciiNames) {
  for (const MaskCase& c : kMaskCases) {
    EXPECT_EQ(WildcardMatchUtf8(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
  EXPECT_FALSE(WildcardMatchUtf8("*", std::string(256, 'a')));
}

// The longest name a folder holds: 255 bytes, here 85 characters of three.
TEST(WildcardMatchUtf8, TakesTheLongestNames) {
  std::string name;
  for (int i = 0; i < 85; ++i) name += "\xE6\x97\xA5";
  EXPECT_TRUE(WildcardMatchUtf8(std::string(85, '?'), name));
  EXPECT_FALSE(WildcardMatchUtf8(std::string(84, '?'), name));
  EXPECT_TRUE(WildcardMatchUtf8("*\xE6\x97\xA5", name));
  EXPECT_FALSE(WildcardMatchUtf8("*", name + "x"));
}

TEST(WildcardMatch, LongInputsStayFast) {
  const std::string name(255, 'a');
  std::string pattern;
  for (int i = 0; i < 86; ++i) pattern += "*a";
  pattern += "*b";
  EXPECT_FALSE(WildcardMatch(pattern, name));
}

}  // namespace
