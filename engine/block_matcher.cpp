#include "engine/block_matcher.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/text.h"
#include "engine/block_scan.h"

namespace {

// TextLength without a library call for the short patterns most searches
// have.
size_t PatternLength(std::span<const char> pattern) {
  if (pattern.size() > 32) return TextLength(pattern);
  size_t length = 0;
  while (length < pattern.size() && pattern[length] != '\0') ++length;
  return length;
}

// Sets up one search: the pattern's length, the text's capacity (positions
// are 32-bit), and whether the text already ended before start.
bool Prepare(std::span<const char> pattern, std::span<const char> text, uint32_t start,
             BlockSearch& s) {
  s.p = PatternLength(pattern);
  if (s.p == 0) return false;
  s.pattern = reinterpret_cast<const uint8_t*>(pattern.data());
  s.text = reinterpret_cast<const uint8_t*>(text.data());
  s.capacity = std::min<size_t>(text.size(), std::numeric_limits<uint32_t>::max());
  if (start >= s.capacity) return false;
  return start == 0 || std::memchr(s.text, 0, start) == nullptr;
}

}  // namespace

void FindBlockWith(const BlockScanners& scanners, bool folded, std::span<const char> pattern,
                   std::span<const char> text, uint32_t start, bool& found, uint32_t& position) {
  found = false;
  BlockSearch s;
  if (!Prepare(pattern, text, start, s)) return;
  size_t at = 0;
  const bool hit =
      folded ? scanners.folded(s, GetUpperTable(), start, at) : scanners.exact(s, start, at);
  found = hit;
  if (hit) position = static_cast<uint32_t>(at);
}

void FindBlockExact(std::span<const char> pattern, std::span<const char> text, uint32_t start,
                    bool& found, uint32_t& position) {
  FindBlockWith(*RunnableBlockScanners().back(), false, pattern, text, start, found, position);
}

void FindBlockFolded(std::span<const char> pattern, std::span<const char> text, uint32_t start,
                     bool& found, uint32_t& position) {
  FindBlockWith(*RunnableBlockScanners().back(), true, pattern, text, start, found, position);
}
