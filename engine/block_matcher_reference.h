// The block matcher written out step by step, one candidate position at a
// time, last pattern byte first. It defines the answers; the tests and the
// benchmark hold FindBlockExact and FindBlockFolded to them.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "engine/block_matcher.h"

// table null: bytes are compared as they are; otherwise after folding
// through table.
inline void ReferenceFindBlockUsing(const UpperTable* table, std::span<const char> pattern,
                                    std::span<const char> text, uint32_t start, bool& found,
                                    uint32_t& position) {
  const auto key = [table](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return table != nullptr ? table->upper[byte] : byte;
  };
  found = false;
  const uint32_t p = TextLength(pattern);
  if (p == 0) return;
  const uint32_t n = TextLength(text);
  if (p == 1) {
    for (uint32_t i = start; i < n; ++i) {
      if (key(text[i]) == key(pattern[0])) {
        found = true;
        position = i;
        return;
      }
    }
    return;
  }
  const uint8_t lastByte = key(pattern[p - 1]);
  if (uint64_t{start} + p - 1 >= n) return;
  for (uint32_t i = start; i + p - 1 < n; ++i) {
    if (lastByte != key(text[i + p - 1])) continue;
    uint32_t j = 0;
    while (j <= p - 2 && key(pattern[j]) == key(text[i + j])) ++j;
    if (j == p - 1) {
      found = true;
      position = i;
      return;
    }
  }
}

inline void ReferenceFindBlockExact(std::span<const char> pattern, std::span<const char> text,
                                    uint32_t start, bool& found, uint32_t& position) {
  ReferenceFindBlockUsing(nullptr, pattern, text, start, found, position);
}

inline void ReferenceFindBlockFolded(std::span<const char> pattern, std::span<const char> text,
                                     uint32_t start, bool& found, uint32_t& position) {
  ReferenceFindBlockUsing(&GetUpperTable(), pattern, text, start, found, position);
}
