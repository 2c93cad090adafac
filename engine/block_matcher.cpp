#include "engine/block_matcher.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "common/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The search looks at sixteen candidate positions at a time: a position is a
// candidate when its first byte matches the pattern's first byte and the byte
// p - 1 further on matches the pattern's last byte; only candidates are
// compared in full, left to right, so the leftmost occurrence is the first one
// confirmed. The same step finds the text's first NUL among the candidates'
// first bytes, which ends the search there. Because no pattern byte matches a
// NUL, a candidate whose bytes run into the NUL fails its comparison by itself.

namespace {

using Lanes = uint8_t __attribute__((vector_size(16)));
using LaneMask = int8_t __attribute__((vector_size(16)));  // what comparing Lanes gives
constexpr size_t kLaneCount = sizeof(Lanes);

// NUL checks in the byte-by-byte scan look ahead this far at least, so that
// one memchr call covers many positions.
constexpr size_t kNulLookahead = 256;

Lanes LoadLanes(const uint8_t* at) {
  Lanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

Lanes Splat(uint8_t byte) {
  return Lanes{} + byte;
}

// Bit k set when lane k of mask is set.
uint32_t LaneBits(LaneMask mask) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
#else
  uint32_t bits = 0;
  for (size_t k = 0; k < kLaneCount; ++k) bits |= static_cast<uint32_t>(mask[k] != 0) << k;
  return bits;
#endif
}

struct ExactBytes {
  struct Set {
    uint8_t byte;
  };
  Set SetOf(uint8_t byte) const { return {byte}; }
  LaneMask Matching(Lanes lanes, Set set) const { return lanes == Splat(set.byte); }
  bool Same(uint8_t a, uint8_t b) const { return a == b; }
  bool SameRun(const uint8_t* a, const uint8_t* b, size_t length) const {
    return std::memcmp(a, b, length) == 0;
  }
};

struct FoldedBytes {
  const UpperTable& table;

  // The bytes that fold like a given one: itself and its partner.
  struct Set {
    uint8_t byte;
    uint8_t partner;
  };
  Set SetOf(uint8_t byte) const { return {byte, table.partner[byte]}; }
  LaneMask Matching(Lanes lanes, Set set) const {
    return (lanes == Splat(set.byte)) | (lanes == Splat(set.partner));
  }
  bool Same(uint8_t a, uint8_t b) const { return table.upper[a] == table.upper[b]; }
  bool SameRun(const uint8_t* a, const uint8_t* b, size_t length) const {
    for (size_t j = 0; j < length; ++j) {
      if (!Same(a[j], b[j])) return false;
    }
    return true;
  }
};

struct Search {
  const uint8_t* pattern;
  size_t p;  // pattern length, at least 1
  const uint8_t* text;
  size_t capacity;  // the text ends at its first NUL from here on, or here
};

// Positions from `from` on, one at a time, last pattern byte first. Bytes
// before `from` are known to hold no NUL. The NUL that ends the text is looked
// for in growing steps ahead of the positions, never much further than the
// scan itself gets.
template <class Bytes>
bool ScanBytes(const Bytes& bytes, const Search& s, size_t from, size_t& at) {
  const size_t last = s.p - 1;
  size_t checked = from;  // [from, checked) holds no NUL
  size_t end = s.capacity;
  bool endKnown = false;
  for (size_t i = from;; ++i) {
    while (!endKnown && checked < std::min(end, i + s.p)) {
      const size_t upTo = std::min(s.capacity, std::max(i + s.p, checked + kNulLookahead));
      const void* nul = std::memchr(s.text + checked, 0, upTo - checked);
      if (nul != nullptr) {
        end = static_cast<size_t>(static_cast<const uint8_t*>(nul) - s.text);
        endKnown = true;
      } else {
        checked = upTo;
        endKnown = upTo == s.capacity;
      }
    }
    if (end - i < s.p) return false;  // i never passes end
    if (bytes.Same(s.text[i + last], s.pattern[last]) &&
        bytes.SameRun(s.text + i, s.pattern, last)) {
      at = i;
      return true;
    }
  }
}

// Sixteen positions at a time while both loads stay inside the text's
// buffer, then byte by byte. Needs a Bytes whose sets never hold NUL.
template <class Bytes>
bool ScanLanes(const Bytes& bytes, const Search& s, size_t from, size_t& at) {
  const size_t last = s.p - 1;
  const size_t middle = s.p >= 2 ? s.p - 2 : 0;
  const auto firstSet = bytes.SetOf(s.pattern[0]);
  const auto lastSet = bytes.SetOf(s.pattern[last]);
  const Lanes nul = Splat(0);
  size_t i = from;
  for (; s.capacity - i >= last + kLaneCount; i += kLaneCount) {
    const Lanes firsts = LoadLanes(s.text + i);
    const Lanes lasts = LoadLanes(s.text + i + last);
    const LaneMask candidates = bytes.Matching(firsts, firstSet) & bytes.Matching(lasts, lastSet);
    const LaneMask nuls = firsts == nul;
    if (LaneBits(candidates | nuls) == 0) continue;

    uint32_t candidateBits = LaneBits(candidates);
    const uint32_t nulBits = LaneBits(nuls);
    if (nulBits != 0) candidateBits &= (nulBits & (0u - nulBits)) - 1u;
    for (; candidateBits != 0; candidateBits &= candidateBits - 1) {
      const size_t candidate = i + static_cast<size_t>(std::countr_zero(candidateBits));
      if (bytes.SameRun(s.text + candidate + 1, s.pattern + 1, middle)) {
        at = candidate;
        return true;
      }
    }
    if (nulBits != 0) return false;
  }
  return ScanBytes(bytes, s, i, at);
}

// A one-byte exact pattern: the C library's memchr is the fastest scan there
// is; the NUL check then covers only the bytes before the hit.
bool ScanForByte(const Search& s, size_t from, size_t& at) {
  const void* hit = std::memchr(s.text + from, s.pattern[0], s.capacity - from);
  if (hit == nullptr) return false;
  const size_t hitAt = static_cast<size_t>(static_cast<const uint8_t*>(hit) - s.text);
  if (std::memchr(s.text + from, 0, hitAt - from) != nullptr) return false;
  at = hitAt;
  return true;
}

// Sets up one search: the pattern's length, the text's capacity (positions
// are 32-bit), and whether the text already ended before start.
bool Prepare(std::span<const char> pattern, std::span<const char> text, uint32_t start, Search& s) {
  s.p = TextLength(pattern);
  if (s.p == 0) return false;
  s.pattern = reinterpret_cast<const uint8_t*>(pattern.data());
  s.text = reinterpret_cast<const uint8_t*>(text.data());
  s.capacity = std::min<size_t>(text.size(), std::numeric_limits<uint32_t>::max());
  if (start >= s.capacity) return false;
  return std::memchr(s.text, 0, start) == nullptr;
}

void Report(bool hit, size_t at, bool& found, uint32_t& position) {
  found = hit;
  if (hit) position = static_cast<uint32_t>(at);
}

}  // namespace

void FindBlockExact(std::span<const char> pattern, std::span<const char> text, uint32_t start,
                    bool& found, uint32_t& position) {
  found = false;
  Search s;
  if (!Prepare(pattern, text, start, s)) return;
  size_t at = 0;
  const bool hit = s.p == 1 ? ScanForByte(s, start, at) : ScanLanes(ExactBytes{}, s, start, at);
  Report(hit, at, found, position);
}

void FindBlockFolded(std::span<const char> pattern, std::span<const char> text, uint32_t start,
                     bool& found, uint32_t& position) {
  found = false;
  Search s;
  if (!Prepare(pattern, text, start, s)) return;
  const FoldedBytes bytes{GetUpperTable()};
  size_t at = 0;
  const bool hit =
      bytes.table.pairsOnly ? ScanLanes(bytes, s, start, at) : ScanBytes(bytes, s, start, at);
  Report(hit, at, found, position);
}
