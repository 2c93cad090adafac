/*
 * Checks the fixed-capacity text operations against a table of expected raw buffer bytes, with
 * guard bytes around each destination so any write past its capacity shows. Each table case runs
 * through assign, append and concat; separate tests cover TextLength, a source with no NUL, and
 * destinations that alias their sources.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// A destination with guard bytes on both sides, so that any write outside the
// stated capacity shows.
struct Guarded {
  static constexpr char kGuard = '#';
  char bytes[16];
  size_t capacity;

  // capacity must be at most 14 so both guards fit in the 16 bytes; initial's NUL is copied only
  // if it fits, so "abcd" at capacity 4 leaves no NUL.
  Guarded(const char* initial, size_t cap) : capacity(cap) {
    std::fill(std::begin(bytes), std::end(bytes), kGuard);
    std::fill(bytes + 1, bytes + 1 + cap, 'z');
    std::memcpy(bytes + 1, initial, std::min(std::strlen(initial) + 1, cap));
  }
  std::span<char> Span() { return {bytes + 1, capacity}; }
  std::string Raw() const { return std::string(bytes + 1, capacity); }
  bool GuardsIntact() const {
    // The guards sit at index 0 and just past the capacity, at 1 + capacity.
    return bytes[0] == kGuard && bytes[1 + capacity] == kGuard;
  }
};

TEST(TextLength, CountsUpToFirstNulOrCapacity) {
  EXPECT_EQ(TextLength(std::span<const char>("abc", 4)), 3u);
  EXPECT_EQ(TextLength(std::span<const char>("abc", 3)), 3u);  // full, no NUL
  EXPECT_EQ(TextLength(std::span<const char>("ab\0cd", 6)), 2u);
  EXPECT_EQ(TextLength(std::span<const char>("", 1)), 0u);
  // A zero-capacity span gives 0 without reading any byte.
  EXPECT_EQ(TextLength(std::span<const char>("abc", 0)), 0u);
}

struct TextCase {
  const char* name;
  const char* initial;  // destination's text before the operation
  size_t capacity;      // destination's capacity
  const char* first;
  const char* second;  // used by append (source) and concat
  std::string assigned;
  std::string appended;
  std::string concatenated;
};

// Expected values are the destination's whole raw capacity: a NUL appears
// only where room was left; 'z' is what the buffer held beyond its text.
const TextCase kCases[] = {
    {"fits with room", "", 8, "abc", "de", std::string("abc\0zzzz", 8),
     std::string("de\0zzzzz", 8), std::string("abcde\0zz", 8)},
    {"fills exactly, no NUL", "xy", 4, "abcd", "cd", "abcd", std::string("xycd"), "abcd"},
    {"longer source is cut", "", 3, "abcdef", "uvwxyz", "abc", "uvw", "abc"},
    {"empty sources", "q", 4, "", "", std::string("\0\0zz", 4), std::string("q\0zz", 4),
     std::string("\0\0zz", 4)},
    {"destination already full", "abcd", 4, "x", "y", std::string("x\0cd", 4), "abcd",
     std::string("xy\0d", 4)},
    {"cut inside second", "", 5, "abc", "defg", std::string("abc\0z", 5), std::string("defg\0", 5),
     "abcde"},
};

class TextOperations : public testing::TestWithParam<TextCase> {};

TEST_P(TextOperations, Assign) {
  const TextCase& c = GetParam();
  Guarded d(c.initial, c.capacity);
  // The span includes the literal's NUL, so the copy stops at the text's length.
  TextAssign(std::span<const char>(c.first, std::strlen(c.first) + 1), d.Span());
  EXPECT_EQ(d.Raw().substr(0, c.assigned.size()), c.assigned);
  EXPECT_TRUE(d.GuardsIntact());
}

TEST_P(TextOperations, Append) {
  const TextCase& c = GetParam();
  Guarded d(c.initial, c.capacity);
  TextAppend(std::span<const char>(c.second, std::strlen(c.second) + 1), d.Span());
  EXPECT_EQ(d.Raw().substr(0, c.appended.size()), c.appended);
  EXPECT_TRUE(d.GuardsIntact());
}

TEST_P(TextOperations, Concat) {
  const TextCase& c = GetParam();
  Guarded d(c.initial, c.capacity);
  TextConcat(std::span<const char>(c.first, std::strlen(c.first) + 1),
             std::span<const char>(c.second, std::strlen(c.second) + 1), d.Span());
  EXPECT_EQ(d.Raw().substr(0, c.concatenated.size()), c.concatenated);
  EXPECT_TRUE(d.GuardsIntact());
}

// Test names allow only letters, digits and underscores, so "fits with room" becomes
// "fits_with_room".
INSTANTIATE_TEST_SUITE_P(Table, TextOperations, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(TextAssign, SourceWithoutNulIsReadOnlyToItsCapacity) {
  const char source[3] = {'a', 'b', 'c'};  // full buffer, no NUL
  Guarded d("", 8);
  // The array becomes a span of 3 with no NUL, so all 3 bytes are copied and a NUL follows at
  // index 3 since capacity is 8.
  TextAssign(source, d.Span());
  EXPECT_EQ(d.Raw().substr(0, 4), std::string("abc\0", 4));
}

TEST(TextConcat, DestinationMayBeEitherSource) {
  char a[8] = "ab";
  // Here a is first and destination: "cd" goes to offset 2 before "ab" is moved onto itself.
  TextConcat(a, std::span<const char>("cd", 3), a);
  EXPECT_STREQ(a, "abcd");

  char b[8] = "cd";
  TextConcat(std::span<const char>("ab", 3), b, b);
  EXPECT_STREQ(b, "abcd");

  char c[8] = "abc";
  // Capacity 8: first takes 3, second takes min(3, 5) = 3 and is read from c before anything is
  // overwritten, then a NUL lands at index 6.
  TextConcat(c, c, c);
  EXPECT_EQ(std::string(c, 7), std::string("abcabc\0", 7));

  char d[5] = "abc";
  // Capacity 5: first takes 3, second only min(3, 2) = 2 bytes, leaving no room for a NUL.
  TextConcat(d, d, d);  // cut at the capacity, no NUL
  EXPECT_EQ(std::string(d, 5), "abcab");
}

}  // namespace
