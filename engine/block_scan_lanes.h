// The scanners, written once for any lane width and compiled once per
// instruction set. Everything here has internal linkage on purpose: each file
// that includes this gets its own copy, compiled with its own instruction set,
// so that the linker can never hand a processor without AVX2 a copy built for
// it.
//
// The search looks at W candidate positions at a time: a position is a
// candidate when its first byte matches the pattern's first byte and the byte
// p - 1 further on matches the pattern's last byte; only candidates are
// compared in full, left to right, so the leftmost occurrence is the first one
// confirmed. No pattern byte matches a NUL, so no occurrence spans one; the
// text's end (its first NUL) is looked for only once an occurrence is found,
// and only in the bytes before it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/block_scan.h"

#if defined(__SSE2__) || defined(__AVX2__)
#include <immintrin.h>
#endif

namespace {

template <size_t W>
struct LaneTypes;
template <>
struct LaneTypes<16> {
  using Lanes = uint8_t __attribute__((vector_size(16)));
  using Mask = int8_t __attribute__((vector_size(16)));  // what comparing Lanes gives
};
template <>
struct LaneTypes<32> {
  using Lanes = uint8_t __attribute__((vector_size(32)));
  using Mask = int8_t __attribute__((vector_size(32)));
};

// Bit k set when lane k of mask is set.
#if defined(__SSE2__)
inline uint32_t LaneBits(LaneTypes<16>::Mask mask) {
  return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
}
#else
inline uint32_t LaneBits(LaneTypes<16>::Mask mask) {
  uint32_t bits = 0;
  for (size_t k = 0; k < 16; ++k) bits |= static_cast<uint32_t>(mask[k] != 0) << k;
  return bits;
}
#endif
#if defined(__AVX2__)
inline uint32_t LaneBits(LaneTypes<32>::Mask mask) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(mask)));
}
#endif

template <size_t W>
typename LaneTypes<W>::Lanes LoadLanes(const uint8_t* at) {
  typename LaneTypes<W>::Lanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

template <size_t W>
typename LaneTypes<W>::Lanes Splat(uint8_t byte) {
  return typename LaneTypes<W>::Lanes{} + byte;
}

// The first stretch that the byte-by-byte scan checks for a NUL ahead.
constexpr size_t kNulLookahead = 256;

struct ExactBytes {
  template <size_t W>
  struct Set {
    typename LaneTypes<W>::Lanes byte;
  };
  template <size_t W>
  Set<W> SetOf(uint8_t byte) const {
    return {Splat<W>(byte)};
  }
  template <size_t W>
  typename LaneTypes<W>::Mask Matching(typename LaneTypes<W>::Lanes lanes, Set<W> set) const {
    return lanes == set.byte;
  }
  bool Same(uint8_t a, uint8_t b) const { return a == b; }
  // Runs of up to sixteen bytes, which most candidates are or differ within,
  // are compared without a call.
  bool SameRun(const uint8_t* a, const uint8_t* b, size_t length) const {
    if (length < 8) {
      for (size_t j = 0; j < length; ++j) {
        if (a[j] != b[j]) return false;
      }
      return true;
    }
    if (Word(a) != Word(b)) return false;
    if (length <= 16) return Word(a + length - 8) == Word(b + length - 8);
    return std::memcmp(a + 8, b + 8, length - 8) == 0;
  }

 private:
  static uint64_t Word(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
};

struct FoldedBytes {
  const UpperTable& table;

  // The bytes that fold like a given one: itself and its partner.
  template <size_t W>
  struct Set {
    typename LaneTypes<W>::Lanes byte;
    typename LaneTypes<W>::Lanes partner;
  };
  template <size_t W>
  Set<W> SetOf(uint8_t byte) const {
    return {Splat<W>(byte), Splat<W>(table.partner[byte])};
  }
  template <size_t W>
  typename LaneTypes<W>::Mask Matching(typename LaneTypes<W>::Lanes lanes, Set<W> set) const {
    return (lanes == set.byte) | (lanes == set.partner);
  }
  bool Same(uint8_t a, uint8_t b) const { return table.upper[a] == table.upper[b]; }
  bool SameRun(const uint8_t* a, const uint8_t* b, size_t length) const {
    // Most occurrences are written as the pattern is: equal bytes need no table.
    if (ExactBytes{}.SameRun(a, b, length)) return true;
    for (size_t j = 0; j < length; ++j) {
      if (!Same(a[j], b[j])) return false;
    }
    return true;
  }
};

// The same comparison when a byte and its partner differ in one bit (as the
// two cases of a letter do): a byte is either of them exactly when it equals
// them once that bit is set, one operation fewer per block.
struct FoldedBitBytes : FoldedBytes {
  template <size_t W>
  struct Set {
    typename LaneTypes<W>::Lanes bit;
    typename LaneTypes<W>::Lanes withBit;
  };
  template <size_t W>
  Set<W> SetOf(uint8_t byte) const {
    const uint8_t bit = byte ^ table.partner[byte];
    return {Splat<W>(bit), Splat<W>(byte | bit)};
  }
  template <size_t W>
  typename LaneTypes<W>::Mask Matching(typename LaneTypes<W>::Lanes lanes, Set<W> set) const {
    return (lanes | set.bit) == set.withBit;
  }
};

// Positions from `from` on, one at a time, last pattern byte first: for a
// folding under which some byte folds like NUL or like two others, and for
// processors without vector instructions. The NUL that ends the text is looked
// for a stretch ahead of the positions, in stretches that grow from short
// (occurrences often lie close together) to long, so that the scan itself runs
// without a test for it (a search whose NULs are bytes like any other runs to
// capacity). Out of line, like the vector scans below, so that the short paths
// of the callers stay short.
template <class Bytes>
[[gnu::noinline]] bool ScanBytes(const Bytes& bytes, const BlockSearch& s, size_t from,
                                 size_t& at) {
  const size_t last = s.p - 1;
  const uint8_t lastByte = s.pattern[last];
  size_t checked = from;  // [from, checked) holds no NUL
  size_t stretch = kNulLookahead;
  size_t i = from;
  for (;;) {
    const size_t upTo = std::min(s.capacity, std::max(i + s.p, checked + stretch));
    const void* nul = s.nulFree ? nullptr : std::memchr(s.text + checked, 0, upTo - checked);
    const bool endKnown = nul != nullptr || upTo == s.capacity;
    checked =
        nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - s.text) : upTo;
    stretch = std::min<size_t>(stretch * 2, 64 * 1024);
    for (; checked - i >= s.p; ++i) {
      if (bytes.Same(s.text[i + last], lastByte) && bytes.SameRun(s.text + i, s.pattern, last)) {
        at = i;
        return true;
      }
    }
    if (endKnown) return false;
  }
}

// The leftmost confirmed candidate among W positions, if any.
template <class Bytes>
bool ConfirmCandidate(const Bytes& bytes, const BlockSearch& s, size_t i, uint32_t candidateBits,
                      size_t& at) {
  const size_t middle = s.p >= 2 ? s.p - 2 : 0;
  for (; candidateBits != 0; candidateBits &= candidateBits - 1) {
    const size_t candidate = i + static_cast<size_t>(std::countr_zero(candidateBits));
    if (bytes.SameRun(s.text + candidate + 1, s.pattern + 1, middle)) {
      at = candidate;
      return true;
    }
  }
  return false;
}

// The first occurrence from `from` on, as if the text held no NUL: W
// positions at a time, two blocks per round after the first, while the loads
// stay inside the text's buffer, then one at a time. Needs a Bytes whose sets never hold NUL,
// so that an occurrence never spans a NUL.
// Out of line, so that the short paths of the callers (a one-byte pattern)
// do not pay for the vector registers this one sets up.
template <size_t W, class Bytes>
[[gnu::noinline]] const uint8_t* FirstOccurrence(const Bytes& bytes, const BlockSearch& s,
                                                 size_t from) {
  const size_t last = s.p - 1;
  const auto firstSet = bytes.template SetOf<W>(s.pattern[0]);
  const auto lastSet = bytes.template SetOf<W>(s.pattern[last]);
  const auto candidatesAt = [&](size_t i) {
    return bytes.template Matching<W>(LoadLanes<W>(s.text + i), firstSet) &
           bytes.template Matching<W>(LoadLanes<W>(s.text + i + last), lastSet);
  };
  size_t at = 0;
  size_t i = from;
  // One block alone first: occurrences often lie close together, and a
  // search that ends early should not have loaded a second block.
  if (s.capacity - i >= last + W) {
    if (ConfirmCandidate(bytes, s, i, LaneBits(candidatesAt(i)), at)) return s.text + at;
    i += W;
  }
  for (; s.capacity - i >= last + 2 * W; i += 2 * W) {
    const auto low = candidatesAt(i);
    const auto high = candidatesAt(i + W);
    if (LaneBits(low | high) == 0) continue;
    if (ConfirmCandidate(bytes, s, i, LaneBits(low), at) ||
        ConfirmCandidate(bytes, s, i + W, LaneBits(high), at)) {
      return s.text + at;
    }
  }
  for (; s.capacity - i >= last + W; i += W) {
    if (ConfirmCandidate(bytes, s, i, LaneBits(candidatesAt(i)), at)) return s.text + at;
  }
  for (; s.capacity - i >= s.p; ++i) {
    if (bytes.Same(s.text[i + last], s.pattern[last]) &&
        bytes.SameRun(s.text + i, s.pattern, last)) {
      return s.text + i;
    }
  }
  return nullptr;
}

// A one-byte pattern with a partner: the first byte that is either of the
// two, W bytes at a time, then the NUL check up to it.
template <size_t W>
[[gnu::noinline]] bool ScanForPair(const BlockSearch& s, uint8_t partner, size_t from, size_t& at) {
  using Lanes = typename LaneTypes<W>::Lanes;
  const uint8_t byte = s.pattern[0];
  const Lanes bytes = Splat<W>(byte);
  const Lanes partners = Splat<W>(partner);
  size_t i = from;
  for (; s.capacity - i >= 2 * W; i += 2 * W) {
    const Lanes low = LoadLanes<W>(s.text + i);
    const Lanes high = LoadLanes<W>(s.text + i + W);
    const auto lowHits = (low == bytes) | (low == partners);
    const auto highHits = (high == bytes) | (high == partners);
    if (LaneBits(lowHits | highHits) == 0) continue;
    const uint32_t lowBits = LaneBits(lowHits);
    const size_t lane = lowBits != 0
                            ? static_cast<size_t>(std::countr_zero(lowBits))
                            : W + static_cast<size_t>(std::countr_zero(LaneBits(highHits)));
    return AcceptHit(s, from, s.text + i + lane, at);
  }
  for (; i < s.capacity; ++i) {
    if (s.text[i] == byte || s.text[i] == partner) return AcceptHit(s, from, s.text + i, at);
  }
  return false;
}

template <size_t W>
bool ScanExact(const BlockSearch& s, size_t from, size_t& at) {
  return AcceptHit(s, from, FirstOccurrence<W>(ExactBytes{}, s, from), at);
}

template <size_t W>
bool ScanFolded(const BlockSearch& s, const UpperTable& table, size_t from, size_t& at) {
  const FoldedBytes bytes{table};
  if (!table.pairsOnly) return ScanBytes(bytes, s, from, at);
  if (s.p == 1) {
    const uint8_t byte = s.pattern[0];
    const uint8_t partner = table.partner[byte];
    if (partner == byte) return ScanForByte(s, from, at);
    // Occurrences often lie close together: the next few bytes first.
    const size_t near = std::min(s.capacity, from + 16);
    for (size_t i = from; i < near; ++i) {
      if (s.text[i] == byte || s.text[i] == partner) {
        at = i;
        return true;
      }
      if (s.text[i] == 0 && !s.nulFree) return false;
    }
    return ScanForPair<W>(s, partner, near, at);
  }
  const auto oneBitApart = [&table](uint8_t byte) {
    const uint8_t difference = byte ^ table.partner[byte];
    return (difference & (difference - 1)) == 0;
  };
  const uint8_t* occurrence = oneBitApart(s.pattern[0]) && oneBitApart(s.pattern[s.p - 1])
                                  ? FirstOccurrence<W>(FoldedBitBytes{bytes}, s, from)
                                  : FirstOccurrence<W>(bytes, s, from);
  return AcceptHit(s, from, occurrence, at);
}

}  // namespace
