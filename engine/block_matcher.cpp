#include "engine/block_matcher.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/block_scan.h"

namespace {

// Short runs are checked eight bytes at a time here; a library call costs
// more than the check itself there.
constexpr size_t kShortRun = 256;

uint64_t Word(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether any of the eight bytes is NUL (exact: no false alarms).
bool WordHoldsNul(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  return ((word - kOnes) & ~word & kHighs) != 0;
}

// The index of the first NUL in bytes[0, length), or length.
size_t FirstNul(const char* bytes, size_t length) {
  if (length > kShortRun) {
    const void* nul = std::memchr(bytes, 0, length);
    return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : length;
  }
  size_t i = 0;
  while (i + 8 <= length && !WordHoldsNul(Word(bytes + i))) i += 8;
  while (i < length && bytes[i] != '\0') ++i;
  return i;
}

// Sets up one search: the pattern's length, the text's capacity (positions
// are 32-bit), and whether the text already ended before start.
bool Prepare(std::span<const char> pattern, std::span<const char> text, uint32_t start,
             BlockSearch& s) {
  s.p = FirstNul(pattern.data(), pattern.size());
  if (s.p == 0) return false;
  s.pattern = reinterpret_cast<const uint8_t*>(pattern.data());
  s.text = reinterpret_cast<const uint8_t*>(text.data());
  s.capacity = std::min<size_t>(text.size(), std::numeric_limits<uint32_t>::max());
  s.nulFree = false;
  if (start >= s.capacity) return false;
  return start == 0 || std::memchr(s.text, 0, start) == nullptr;
}

bool HoldsNul(const uint8_t* bytes, size_t length) {
  return FirstNul(reinterpret_cast<const char*>(bytes), length) != length;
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
  if (!s.nulFree && HoldsNul(s.text + from, hitAt - from)) return false;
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
    if (s.text[i] == 0 && !s.nulFree) return false;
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

// The text is cut at its first NUL once (unless NULs are searched too), so
// that no hit needs its gap checked for one: with millions of occurrences
// that check would cost more than the scan.
uint32_t FindEveryBlockWith(const BlockScanners& scanners, const UpperTable* table,
                            std::span<const char> pattern, std::span<const char> text, TextEnd end,
                            OccurrenceVisitor visit, void* context) {
  BlockSearch s;
  if (!Prepare(pattern, text, 0, s)) return 0;
  if (end == TextEnd::FirstNul) s.capacity = FirstNul(text.data(), s.capacity);
  s.nulFree = true;
  const auto next = [&](size_t from, size_t& at) {
    if (table != nullptr) return scanners.folded(s, *table, from, at);
    return s.p == 1 ? ScanForByte(s, from, at) : scanners.exact(s, from, at);
  };
  uint32_t count = 0;
  size_t at = 0;
  for (size_t from = 0; from < s.capacity && next(from, at); from = at + s.p) {
    visit(context, static_cast<uint32_t>(at));
    ++count;
  }
  return count;
}

uint32_t FindEveryBlock(bool folded, std::span<const char> pattern, std::span<const char> text,
                        OccurrenceVisitor visit, void* context, TextEnd end) {
  return FindEveryBlockWith(Widest(), folded ? &GetUpperTable() : nullptr, pattern, text, end,
                            visit, context);
}
