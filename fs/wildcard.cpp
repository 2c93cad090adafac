#include "fs/wildcard.h"

#include <algorithm>
#include <cstddef>

#include "common/types.h"

namespace {

constexpr char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether a '.' at pattern index p may match the end of the name: only
// stars follow it.
bool DotMayEndName(std::string_view pattern, size_t p) {
  return pattern.find_first_not_of('*', p + 1) == std::string_view::npos;
}

}  // namespace

// Row by row over the pattern: reach[j] tells whether the pattern so far
// matches the first j characters of the name. Two rows on the stack; the time
// is pattern length times name length at worst, with no backtracking to go
// wrong or to blow up.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (name.size() > kNameChars) return false;
  const size_t size = name.size();
  const size_t lastDot = std::min(name.rfind('.'), size);
  bool rows[2][kNameChars + 1];
  bool* reach = rows[0];
  bool* next = rows[1];
  std::fill(reach, reach + size + 1, false);
  reach[0] = true;
  for (size_t p = 0; p < pattern.size(); ++p) {
    const char c = pattern[p];
    bool any = false;
    if (c == '*') {
      const bool stopsAtLastDot = p + 1 < pattern.size() && pattern[p + 1] == '.';
      next[0] = reach[0];
      for (size_t j = 1; j <= size; ++j) {
        const bool mayTake = !(stopsAtLastDot && j - 1 == lastDot);
        next[j] = reach[j] || (next[j - 1] && mayTake);
      }
      any = true;
    } else {
      next[0] = false;
      for (size_t j = 0; j < size; ++j) {
        next[j + 1] = reach[j] && (c == '?' || FoldCase(c) == FoldCase(name[j]));
        any = any || next[j + 1];
      }
      const bool mayMatchEnd = c == '.' && DotMayEndName(pattern, p);
      if (mayMatchEnd && reach[size]) next[size] = any = true;
    }
    if (!any) return false;
    std::swap(reach, next);
  }
  return reach[size];
}
