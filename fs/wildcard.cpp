#include "fs/wildcard.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/types.h"
#include "common/utf8.h"

namespace {

// Where the character that starts at index `at` of text ends.
using CharEnd = size_t (*)(std::string_view text, size_t at);

size_t ByteEnd(std::string_view, size_t at) {
  return at + 1;
}

size_t Utf8End(std::string_view text, size_t at) {
  return at + std::max<size_t>(Utf8CharLength(text.substr(at)), 1);
}

constexpr char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameCharacter(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

// Whether a '.' at pattern index p may match the end of the name: only
// stars follow it.
bool DotMayEndName(std::string_view pattern, size_t p) {
  return pattern.find_first_not_of('*', p + 1) == std::string_view::npos;
}

// The name cut into characters: character k is [starts[k], starts[k + 1]).
struct NameCharacters {
  std::array<uint8_t, kNameChars + 1> starts;
  size_t count = 0;
  size_t lastDot;  // the index of the last '.', or count when there is none

  NameCharacters(std::string_view name, CharEnd end) {
    for (size_t at = 0; at < name.size(); at = end(name, at))
      starts[count++] = static_cast<uint8_t>(at);
    starts[count] = static_cast<uint8_t>(name.size());
    lastDot = count;
    for (size_t k = 0; k < count; ++k) {
      if (name[starts[k]] == '.') lastDot = k;
    }
  }
  std::string_view At(std::string_view name, size_t k) const {
    return name.substr(starts[k], starts[k + 1] - starts[k]);
  }
};

// Row by row over the pattern's characters: reach[j] tells whether the
// pattern so far matches the first j characters of the name. Two rows on the
// stack; the time is pattern length times name length at worst, with no
// backtracking to go wrong or to blow up.
bool Match(std::string_view pattern, std::string_view name, CharEnd end) {
  if (name.size() > kNameChars) return false;
  const NameCharacters chars(name, end);
  const size_t size = chars.count;
  bool rows[2][kNameChars + 1];
  bool* reach = rows[0];
  bool* next = rows[1];
  std::fill(reach, reach + size + 1, false);
  reach[0] = true;
  for (size_t p = 0; p < pattern.size(); p = end(pattern, p)) {
    const std::string_view c = pattern.substr(p, end(pattern, p) - p);
    bool any = false;
    if (c == "*") {
      const bool stopsAtLastDot = p + 1 < pattern.size() && pattern[p + 1] == '.';
      next[0] = reach[0];
      for (size_t j = 1; j <= size; ++j) {
        const bool mayTake = !(stopsAtLastDot && j - 1 == chars.lastDot);
        next[j] = reach[j] || (next[j - 1] && mayTake);
      }
      any = true;
    } else {
      next[0] = false;
      for (size_t j = 0; j < size; ++j) {
        next[j + 1] = reach[j] && (c == "?" || SameCharacter(c, chars.At(name, j)));
        any = any || next[j + 1];
      }
      const bool mayMatchEnd = c == "." && DotMayEndName(pattern, p);
      if (mayMatchEnd && reach[size]) next[size] = any = true;
    }
    if (!any) return false;
    std::swap(reach, next);
  }
  return reach[size];
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  return Match(pattern, name, ByteEnd);
}

bool WildcardMatchUtf8(std::string_view pattern, std::string_view name) {
  return Match(pattern, name, Utf8End);
}
