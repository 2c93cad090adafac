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

bool HoldsNul(const uint8_t* bytes, size_t length) {
  if (length >= 32) return std::memchr(bytes, 0, length) != nullptr;
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == 0) return true;
  }
  return false;
}

// Runs one search through search(s, at) once its inputs are checked.
template <class Searcher>
void Find(std::span<const char> pattern, std::span<const char> text, uint32_t start, bool& found,
          uint32_t& position, Searcher search) {
  found = false;
  BlockSearch s;
  if (!Prepare(pattern, text, start, s)) return;
  size_t at = 0;
  if (!search(s, at)) return;
  found = true;
  position = static_cast<uint32_t>(at);
}

const BlockScanners& Widest() {
  return *RunnableBlockScanners().back();
}

}  // namespace

bool AcceptHit(const BlockSearch& s, size_t from, const uint8_t* hit, size_t& at) {
  if (hit == nullptr) return false;
  const size_t hitAt = static_cast<size_t>(hit - s.text);
  if (HoldsNul(s.text + from, hitAt - from)) return false;
  at = hitAt;
  return true;
}

// The next few bytes are looked at here, since occurrences often lie close
// together; beyond them the C library's memchr is the fastest scan there is,
// and the NUL check then covers only the bytes before its hit.
bool ScanForByte(const BlockSearch& s, size_t from, size_t& at) {
  const uint8_t byte = s.pattern[0];
  const size_t near = std::min(s.capacity, from + 16);
  for (size_t i = from; i < near; ++i) {
    if (s.text[i] == byte) {
      at = i;
      return true;
    }
    if (s.text[i] == 0) return false;
  }
  const void* hit = std::memchr(s.text + near, byte, s.capacity - near);
  return AcceptHit(s, near, static_cast<const uint8_t*>(hit), at);
}

void FindBlockWith(const BlockScanners& scanners, const UpperTable* table,
                   std::span<const char> pattern, std::span<const char> text, uint32_t start,
                   bool& found, uint32_t& position) {
  Find(pattern, text, start, found, position, [&](const BlockSearch& s, size_t& at) {
    if (table != nullptr) return scanners.folded(s, *table, start, at);
    return s.p == 1 ? ScanForByte(s, start, at) : scanners.exact(s, start, at);
  });
}

void FindBlockExact(std::span<const char> pattern, std::span<const char> text, uint32_t start,
                    bool& found, uint32_t& position) {
  Find(pattern, text, start, found, position, [start](const BlockSearch& s, size_t& at) {
    return s.p == 1 ? ScanForByte(s, start, at) : Widest().exact(s, start, at);
  });
}

void FindBlockFolded(std::span<const char> pattern, std::span<const char> text, uint32_t start,
                     bool& found, uint32_t& position) {
  Find(pattern, text, start, found, position, [start](const BlockSearch& s, size_t& at) {
    return Widest().folded(s, GetUpperTable(), start, at);
  });
}
