/*
 * Checks the block matcher against fixed edge cases and against the step-by-step reference. Each
 * search runs on heap buffers holding exactly the bytes given, with the answer preset so that any
 * output left unwritten shows. Fixed tables cover the start, capacity and NUL edges for the exact
 * and folded variants, both through the public finders and through every scanner width from
 * RunnableBlockScanners. A seeded random generator then compares each width, and the public
 * finders, with the reference, also under tables altered and passed through CompleteUpperTable.
 * The last tests hold FindEveryBlock to a plain whole-text loop and to repeated single searches,
 * both up to the first NUL and over the whole buffer.
 */
#include "engine/block_matcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/block_matcher_reference.h"
#include "engine/block_scan.h"
#include "engine/upper_case.h"

namespace {

// Preset into position before each search. Rows that expect it after a miss check that the finder
// left position unwritten, as the header promises.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// A buffer of exactly the given bytes on the heap, so that AddressSanitizer
// reports any read past its capacity.
class ExactBuffer {
 public:
  // An empty string still gets one byte allocated, but Span reports size zero, so that byte lies
  // outside the capacity any search is given.
  explicit ExactBuffer(const std::string& bytes)
      : size_(bytes.size()), data_(new char[bytes.size() + (bytes.empty() ? 1 : 0)]) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
  }
  std::span<const char> Span() const { return {data_.get(), size_}; }

 private:
  size_t size_;
  std::unique_ptr<char[]> data_;
};

struct Answer {
  bool found;
  uint32_t position;
  bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& a, std::ostream* os) {
  *os << (a.found ? "found at " : "not found, position ") << a.position;
}

// search(pattern, text, start, found, position) on buffers of exactly the
// given bytes, with position preset to show whether it was written.
template <class Search>
Answer AskBy(Search search, const std::string& pattern, const std::string& text, uint32_t start) {
  const ExactBuffer p(pattern);
  const ExactBuffer t(text);
  // found starts true, so a finder that returned without setting it would show up as a hit rather
  // than pass unnoticed.
  Answer answer{true, kUntouched};
  search(p.Span(), t.Span(), start, answer.found, answer.position);
  return answer;
}

Answer Ask(BlockFinder finder, const std::string& pattern, const std::string& text,
           uint32_t start) {
  return AskBy(finder, pattern, text, start);
}

// table null: exact; otherwise folded through table.
Answer AskWith(const BlockScanners& scanners, const UpperTable* table, const std::string& pattern,
               const std::string& text, uint32_t start) {
  // Reaches one scanner width directly, whereas FindBlockExact and FindBlockFolded always take the
  // widest.
  return AskBy([&](auto&&... arguments) { FindBlockWith(scanners, table, arguments...); }, pattern,
               text, start);
}

Answer AskReference(const UpperTable* table, const std::string& pattern, const std::string& text,
                    uint32_t start) {
  return AskBy([&](auto&&... arguments) { ReferenceFindBlockUsing(table, arguments...); }, pattern,
               text, start);
}

// Each row states one search and its whole expected answer. For example, "leftmost of several"
// starts at 3 in 40 'a', 'b', 30 'a', 'b', and the first "ab" at or after 3 begins at 39. "abc NUL
// abc from 1" misses because the text ends at its NUL at index 3, leaving no room for "abc" after
// start.
struct Case {
  const char* what;
  std::string pattern;  // capacity = size; may hold a NUL
  std::string text;     // capacity = size; may hold a NUL
  uint32_t start;
  bool found;
  uint32_t position;  // kUntouched when not found
};

using namespace std::string_literals;

// Cases that both variants answer alike.
const Case kCommonCases[] = {
    {"empty pattern in a text", "", "abc", 0, false, kUntouched},
    {"empty pattern in an empty text", "", "", 0, false, kUntouched},
    {"empty pattern, NUL first", "\0abc"s, "abc", 1, false, kUntouched},
    {"empty pattern, start far out", "", "abc", 99, false, kUntouched},
    {"pattern longer than the rest", "cde", "abcd", 2, false, kUntouched},
    {"pattern longer than the text", "abcde", "abcd", 0, false, kUntouched},
    {"occurrence ending at the end", "cd", "abcd", 0, true, 2},
    {"occurrence ending at the NUL", "cd", "abcd\0cd"s, 0, true, 2},
    {"start equal to the length", "d", "abcd", 4, false, kUntouched},
    {"start past the capacity", "d", "abcd", 9, false, kUntouched},
    {"occurrence at start itself", "bc", "abcbc", 1, true, 1},
    {"abc NUL abc from 0", "abc", "abc\0abc"s, 0, true, 0},
    {"abc NUL abc from 1", "abc", "abc\0abc"s, 1, false, kUntouched},
    {"nothing after the NUL, one byte", "x", "a\0x"s, 0, false, kUntouched},
    {"start past the NUL", "x", "a\0xx"s, 2, false, kUntouched},
    {"aaaa, aa from 0", "aa", "aaaa", 0, true, 0},
    {"aaaa, aa from 1", "aa", "aaaa", 1, true, 1},
    {"aaaa, aa from 2", "aa", "aaaa", 2, true, 2},
    {"aaaa, aa from 3", "aa", "aaaa", 3, false, kUntouched},
    {"one byte, first at or after start", "b", "abcabc", 2, true, 4},
    {"pattern ends at its NUL", "ab\0zz"s, "xxabyy", 0, true, 2},
    {"pattern fills its buffer", "ab", "xxab", 0, true, 2},
    {"occurrence crossing the NUL", "abcd", "xab\0d"s, 0, false, kUntouched},
    {"text without NUL, 40 bytes", "needle", std::string(34, '.') + "needle", 0, true, 34},
    {"long text, NUL before the occurrence", "needle",
     std::string(20, '.') + "\0"s + std::string(20, '.') + "needle", 0, false, kUntouched},
    {"long text, NUL inside a candidate", "needle",
     std::string(20, '.') + "nee\0le"s + std::string(20, '.') + "needle", 0, false, kUntouched},
    {"leftmost of several", "ab", std::string(40, 'a') + "b" + std::string(30, 'a') + "b", 3, true,
     39},
    {"bytes above 0x7F exactly", "\xE4\xF6", "x\xE4\xF6y", 0, true, 1},
};

// Bytes of different case never match here, also for a one-byte pattern, which takes ScanForByte
// instead of a scanner.
const Case kExactCases[] = {
    {"case differs", "hello", "say HeLLo", 0, false, kUntouched},
    {"one byte, case differs", "a", "AAA", 0, false, kUntouched},
};

// '@' and '`' differ only in the bit that separates a letter's two cases, yet neither is a letter,
// so folding must keep them apart.
const Case kFoldedCases[] = {
    {"case differs", "hello", "say HeLLo", 0, true, 4},
    {"pattern in upper case", "HELLO", "say hello", 0, true, 4},
    {"one byte, case differs", "a", "xxA", 0, true, 2},
    {"long text, case differs", "NeedLe", std::string(50, 'n') + "nEEDlE", 0, true, 50},
    {"digits and signs are not letters", "1!", "1!", 0, true, 0},
    {"@ does not match `", "@", "`", 0, false, kUntouched},
};

// EXPECT rather than ASSERT keeps going after a failure, so every failing row is reported under
// its name.
void CheckCases(BlockFinder finder, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(Ask(finder, c->pattern, c->text, c->start), (Answer{c->found, c->position}))
        << c->what;
  }
}

TEST(FindBlockExact, AnswersTheEdgeCases) {
  CheckCases(FindBlockExact, std::begin(kCommonCases), std::end(kCommonCases));
  CheckCases(FindBlockExact, std::begin(kExactCases), std::end(kExactCases));
}

TEST(FindBlockFolded, AnswersTheEdgeCases) {
  CheckCases(FindBlockFolded, std::begin(kCommonCases), std::end(kCommonCases));
  CheckCases(FindBlockFolded, std::begin(kFoldedCases), std::end(kFoldedCases));
}

TEST(ReferenceFindBlock, AnswersTheEdgeCases) {
  CheckCases(ReferenceFindBlockExact, std::begin(kCommonCases), std::end(kCommonCases));
  CheckCases(ReferenceFindBlockExact, std::begin(kExactCases), std::end(kExactCases));
  CheckCases(ReferenceFindBlockFolded, std::begin(kCommonCases), std::end(kCommonCases));
  CheckCases(ReferenceFindBlockFolded, std::begin(kFoldedCases), std::end(kFoldedCases));
}

// check passes the process table or null on each call, so one loop covers both variants at the
// given width.
TEST(BlockScanners, AnswerTheEdgeCasesAtEveryWidth) {
  const auto check = [](const BlockScanners& scanners, bool folded, const Case* begin,
                        const Case* end) {
    const UpperTable* table = folded ? &GetUpperTable() : nullptr;
    for (const Case* c = begin; c != end; ++c) {
      EXPECT_EQ(AskWith(scanners, table, c->pattern, c->text, c->start),
                (Answer{c->found, c->position}))
          << c->what << (folded ? ", folded" : ", exact");
    }
  };
  // These are the widths the running processor can execute; the public finders use the last one.
  for (const BlockScanners* scanners : RunnableBlockScanners()) {
    check(*scanners, false, std::begin(kCommonCases), std::end(kCommonCases));
    check(*scanners, false, std::begin(kExactCases), std::end(kExactCases));
    check(*scanners, true, std::begin(kCommonCases), std::end(kCommonCases));
    check(*scanners, true, std::begin(kFoldedCases), std::end(kFoldedCases));
  }
}

// For 'q', the pattern "qQq" is searched in twenty dashes followed by "QqQ-". Folded it is found
// at 20; exactly, it is found nowhere.
TEST(FindBlockFolded, MatchesEveryLetterInEitherCase) {
  for (char lower = 'a'; lower <= 'z'; ++lower) {
    const char upper = static_cast<char>(lower - 'a' + 'A');
    const std::string mixed = {lower, upper, lower};
    const std::string text = std::string(20, '-') + std::string{upper, lower, upper} + "-";
    EXPECT_EQ(Ask(FindBlockFolded, mixed, text, 0), (Answer{true, 20})) << lower;
    EXPECT_EQ(Ask(FindBlockExact, mixed, text, 0), (Answer{false, kUntouched})) << lower;
  }
}

// partner must fold like its own byte, whether it is another byte or the byte itself.
TEST(UpperTable, HoldsThePlatformsUpperCaseOfEveryByte) {
  BuildUpperTable();
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<uint8_t>(c);
    EXPECT_EQ(FoldChar(byte), PlatformUpperCase(byte)) << c;
    const uint8_t partner = GetUpperTable().partner[byte];
    EXPECT_EQ(FoldChar(partner), FoldChar(byte)) << c;
  }
  EXPECT_EQ(FoldChar('q'), 'Q');
  EXPECT_EQ(FoldChar('Q'), 'Q');
  EXPECT_EQ(FoldChar(0), 0);
}

// Random texts over a small alphabet (so that near-misses are common), with
// NUL bytes inside texts and patterns, copies of the pattern planted in the
// text in changed case, random capacities and starts.
class Differential {
 public:
  // The table is held by reference, so it must outlive the object. Tests pass altered copies as
  // well as the process table.
  Differential(uint32_t seed, const UpperTable& table, std::string alphabet)
      : random_(seed), table_(table), alphabet_(std::move(alphabet)) {}

  void Run(int cases) {
    for (int n = 0; n < cases; ++n) RunOne(n);
  }

 private:
  // A number in [0, bound); bound must not be zero.
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(random_() % bound); }

  char RandomByte() {
    // NUL is rarer than the rest, so that most texts run long enough to matter.
    if (Below(60) == 0) return '\0';
    return alphabet_[Below(static_cast<uint32_t>(alphabet_.size()))];
  }

  std::string RandomPattern() {
    // One pattern in twenty is 2048 bytes long. Otherwise one in four is 1 to 3 bytes and the rest
    // are 1 to 64.
    const uint32_t length = Below(20) == 0 ? 2048 : 1 + Below(Below(4) == 0 ? 3 : 64);
    std::string pattern;
    for (uint32_t i = 0; i < length; ++i) {
      const char c = RandomByte();
      pattern += c == '\0' ? 'a' : c;
    }
    if (Below(8) == 0) pattern[Below(length)] = '\0';  // the pattern ends there
    // Up to two more bytes follow, all NUL or all 'b'. Trailing NULs change nothing, while 'b's
    // lengthen the pattern unless an earlier NUL already ended it.
    pattern.append(Below(3), Below(2) == 0 ? '\0' : 'b');
    return pattern;
  }

  std::string FlipCase(std::string s) {
    for (char& c : s) {
      if (Below(2) == 0) continue;
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  }

  std::string RandomText(const std::string& pattern) {
    // One text in ten is up to 5999 bytes long; the rest are below 300.
    const uint32_t length = Below(10) == 0 ? Below(6000) : Below(300);
    std::string text;
    for (uint32_t i = 0; i < length; ++i) text += RandomByte();
    // Only the part before the pattern's first NUL is planted, since that is all a search looks
    // for.
    const std::string body = pattern.substr(0, pattern.find('\0'));
    for (uint32_t plants = Below(4); plants > 0 && !text.empty(); --plants) {
      const uint32_t at = Below(static_cast<uint32_t>(text.size()));
      // A plant near the end replaces what remains and runs past it, lengthening the text. A plant
      // may also overwrite an earlier plant or a NUL.
      text.replace(at, std::min(body.size(), text.size() - at), FlipCase(body));
    }
    return text;
  }

  void RunOne(int n) {
    const std::string pattern = RandomPattern();
    const std::string text = RandomText(pattern);
    // Starts reach up to two past the text's size, so starts beyond the capacity are drawn as
    // well.
    const uint32_t start = Below(8) == 0 ? 0 : Below(static_cast<uint32_t>(text.size()) + 3);
    // The reference answers are worked out once, and every width must equal them.
    const Answer exact = AskReference(nullptr, pattern, text, start);
    const Answer folded = AskReference(&table_, pattern, text, start);
    for (const BlockScanners* scanners : RunnableBlockScanners()) {
      ASSERT_EQ(AskWith(*scanners, nullptr, pattern, text, start), exact)
          << "case " << n << ", exact, start " << start;
      ASSERT_EQ(AskWith(*scanners, &table_, pattern, text, start), folded)
          << "case " << n << ", folded, start " << start;
    }
    // FindBlockExact and FindBlockFolded always fold through the process table, so they are
    // compared only when the run uses that table.
    if (&table_ == &GetUpperTable()) {
      ASSERT_EQ(Ask(FindBlockExact, pattern, text, start), exact) << "case " << n;
      ASSERT_EQ(Ask(FindBlockFolded, pattern, text, start), folded) << "case " << n;
    }
  }

  std::mt19937 random_;
  const UpperTable& table_;
  std::string alphabet_;
};

TEST(BlockMatcher, GivesTheReferenceAnswersOnRandomTexts) {
  // The alphabet holds both cases of 'a' and 'b', a non-letter, and two bytes above 0x7F, which
  // fold however the platform's table folds them.
  Differential(20261212, GetUpperTable(), "abABc\xE4\xC4").Run(20000);
}

// Partners that differ in more than one bit (as 0x9F and 0xFF do in code
// page 1252) take the general comparison.
TEST(BlockMatcher, GivesTheReferenceAnswersForPartnersApartByManyBits) {
  // '5' folds to itself, so '#' and '5' become partners while every other pair stays as it was.
  // pairsOnly stays true, so the pair comparison is the path under test.
  UpperTable table = GetUpperTable();
  table.upper[static_cast<uint8_t>('#')] = '5';
  CompleteUpperTable(table);
  ASSERT_TRUE(table.pairsOnly);
  Differential(11, table, "#5abA").Run(5000);
}

// A code page may fold three bytes alike, or a byte like NUL: the folded
// search then compares byte by byte, with the same answers.
TEST(BlockMatcher, GivesTheReferenceAnswersUnderAnOddFolding) {
  // '@' now folds like 'a' and 'A', which makes three bytes alike, and 'z' folds like NUL. Either
  // change alone makes pairsOnly false.
  UpperTable odd = GetUpperTable();
  odd.upper[static_cast<uint8_t>('@')] = 'A';
  odd.upper[static_cast<uint8_t>('z')] = 0;
  CompleteUpperTable(odd);
  ASSERT_FALSE(odd.pairsOnly);
  Differential(7, odd, "aA@zbB").Run(5000);
}

// Every occurrence, one search after another, the way the rewriting uses it.
std::vector<uint32_t> AllOccurrences(BlockFinder finder, const std::string& pattern,
                                     const std::string& text) {
  const ExactBuffer p(pattern);
  const ExactBuffer t(text);
  std::vector<uint32_t> positions;
  uint32_t start = 0;
  for (;;) {
    bool found = false;
    uint32_t position = 0;
    finder(p.Span(), t.Span(), start, found, position);
    if (!found) return positions;
    positions.push_back(position);
    // pattern.size() serves as the length because the patterns passed here hold no NUL. The next
    // search begins past the occurrence, so occurrences never overlap.
    start = position + static_cast<uint32_t>(pattern.size());
  }
}

std::vector<uint32_t> EveryOccurrence(bool folded, const std::string& pattern,
                                      const std::string& text) {
  const ExactBuffer p(pattern);
  const ExactBuffer t(text);
  std::vector<uint32_t> positions;
  // The lambda captures nothing, so it converts to OccurrenceVisitor; context carries the vector
  // it fills.
  const uint32_t count = FindEveryBlock(
      folded, p.Span(), t.Span(),
      [](void* context, uint32_t position) {
        static_cast<std::vector<uint32_t>*>(context)->push_back(position);
      },
      &positions);
  EXPECT_EQ(count, positions.size());
  return positions;
}

// Every occurrence in the whole text, NUL bytes compared like any other byte
// (through table when it is not null), written out plainly.
std::vector<uint32_t> WholeTextReference(const UpperTable* table, const std::string& pattern,
                                         const std::string& text) {
  const auto key = [table](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return table != nullptr ? table->upper[byte] : byte;
  };
  std::vector<uint32_t> positions;
  // A miss moves one byte on, and a hit moves past the whole pattern, so occurrences never
  // overlap, matching FindEveryBlock.
  for (size_t i = 0; i + pattern.size() <= text.size();) {
    size_t j = 0;
    while (j < pattern.size() && key(pattern[j]) == key(text[i + j])) ++j;
    if (j < pattern.size()) {
      ++i;
      continue;
    }
    positions.push_back(static_cast<uint32_t>(i));
    i += pattern.size();
  }
  return positions;
}

std::vector<uint32_t> EveryOccurrenceWith(const BlockScanners& scanners, const UpperTable* table,
                                          const std::string& pattern, const std::string& text,
                                          TextEnd end) {
  const ExactBuffer p(pattern);
  const ExactBuffer t(text);
  std::vector<uint32_t> positions;
  const uint32_t count = FindEveryBlockWith(
      scanners, table, p.Span(), t.Span(), end,
      [](void* context, uint32_t position) {
        static_cast<std::vector<uint32_t>*>(context)->push_back(position);
      },
      &positions);
  EXPECT_EQ(count, positions.size());
  return positions;
}

struct WholeCase {
  const char* what;
  std::string pattern;
  std::string text;
  std::vector<uint32_t> upToNul;  // the occurrences before the first NUL
  // Every occurrence when NUL bytes are compared like any other byte.
  std::vector<uint32_t> whole;
};

// For example, in "ab NUL ab NUL NUL ab" the first NUL at 2 leaves only 0 before it, while the
// whole buffer also holds 3 and 7.
const WholeCase kWholeCases[] = {
    {"no NUL", "ab", "xabab", {1, 3}, {1, 3}},
    {"NUL first", "ab", "\0ab"s, {}, {1}},
    {"NUL between", "ab", "ab\0ab\0\0ab"s, {0}, {0, 3, 7}},
    {"one byte after NULs", "E", "\0\0E\0E"s, {}, {2, 4}},
    {"a NUL splits a candidate", "abc", "ab\0cabc"s, {}, {4}},
    {"only NULs", "a", std::string(100, '\0'), {}, {}},
    {"at the very end, far out", "ELF", std::string(70, '\0') + "ELF", {}, {70}},
};

// Every case runs at each width, exact and folded, with both kinds of text end.
TEST(FindEveryBlock, SearchesPastNulBytesOnlyWhenAsked) {
  const auto& table = GetUpperTable();
  for (const WholeCase& c : kWholeCases) {
    for (const BlockScanners* scanners : RunnableBlockScanners()) {
      for (const UpperTable* folding : {static_cast<const UpperTable*>(nullptr), &table}) {
        EXPECT_EQ(EveryOccurrenceWith(*scanners, folding, c.pattern, c.text, TextEnd::FirstNul),
                  c.upToNul)
            << c.what;
        EXPECT_EQ(EveryOccurrenceWith(*scanners, folding, c.pattern, c.text, TextEnd::BufferEnd),
                  c.whole)
            << c.what;
      }
    }
  }
}

// Random texts full of NUL bytes, at every width, exact, folded and under a
// folding that sends a byte to NUL (which then matches a NUL in the text).
TEST(FindEveryBlock, SearchingPastNulBytesGivesTheReferenceAnswers) {
  UpperTable odd = GetUpperTable();
  odd.upper[static_cast<uint8_t>('@')] = 'A';
  odd.upper[static_cast<uint8_t>('z')] = 0;
  CompleteUpperTable(odd);
  std::mt19937 random(99);
  // Two of the seven bytes are NUL, so NULs are frequent in the text and often split candidates.
  const std::string alphabet("abAz@\0\0"s);
  for (int round = 0; round < 3000; ++round) {
    // Every fourth round the pattern is 1 or 2 bytes long, which brings in the one-byte scan;
    // otherwise it is 1 to 40.
    std::string pattern(1 + random() % (round % 4 == 0 ? 2 : 40), 'a');
    for (char& c : pattern) c = "abAz@"[random() % 5];
    std::string text(random() % (round % 10 == 0 ? 3000 : 200), 'a');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (const UpperTable* folding : {static_cast<const UpperTable*>(nullptr), &GetUpperTable(),
                                      static_cast<const UpperTable*>(&odd)}) {
      const std::vector<uint32_t> expected = WholeTextReference(folding, pattern, text);
      for (const BlockScanners* scanners : RunnableBlockScanners()) {
        ASSERT_EQ(EveryOccurrenceWith(*scanners, folding, pattern, text, TextEnd::BufferEnd),
                  expected)
            << "round " << round;
      }
    }
  }
}

// One search after another and the search for all of them agree, also when a
// NUL ends the text midway.
TEST(BlockMatcher, FindsEveryOccurrenceInALongText) {
  std::mt19937 random(7);
  std::string text;
  // 20,000 bytes drawn from 'a' to 'c', so short patterns occur thousands of times.
  for (int i = 0; i < 20000; ++i) text += static_cast<char>('a' + random() % 3);
  std::string ended = text;
  // The second haystack ends at index 15000, so every occurrence after it must be dropped.
  ended[15000] = '\0';
  for (const std::string& haystack : {text, ended}) {
    // "aBc" never occurs exactly, the text being lower case, yet folded it finds every "abc".
    // "cabbage" holds bytes the text never has, so it is found nowhere.
    for (const std::string pattern : {"a", "ab", "abc", "cabbage", "abcabcabcabcabcabc", "aBc"}) {
      const std::vector<uint32_t> exact =
          AllOccurrences(ReferenceFindBlockExact, pattern, haystack);
      const std::vector<uint32_t> folded =
          AllOccurrences(ReferenceFindBlockFolded, pattern, haystack);
      EXPECT_EQ(AllOccurrences(FindBlockExact, pattern, haystack), exact) << pattern;
      EXPECT_EQ(EveryOccurrence(false, pattern, haystack), exact) << pattern;
      EXPECT_EQ(EveryOccurrence(true, pattern, haystack), folded) << pattern;
    }
  }
}

}  // namespace
