// The scanning strategies behind FindBlockExact and FindBlockFolded, built
// once per lane width: sixteen bytes at a time everywhere, thirty-two where
// the processor has AVX2, and on x86 one at a time for processors without
// SSE2. The choice is made once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/block_matcher.h"

// One search, checked by the caller: the pattern is not empty and holds no
// NUL, the text holds no NUL before `from`, and from < capacity.
struct BlockSearch {
  const uint8_t* pattern;
  size_t p;  // the pattern's length
  const uint8_t* text;
  size_t capacity;  // the text ends at its first NUL from `from` on, or here
  // The text ends at capacity only: either no NUL lies before it, or the NUL
  // bytes are searched like any other byte. A hit then needs no check.
  bool nulFree;
};

// Where the first occurrence found while ignoring NULs lies, when no NUL
// comes before it: then at is set and the answer is true.
bool AcceptHit(const BlockSearch& s, size_t from, const uint8_t* hit, size_t& at);

// A one-byte pattern matched exactly.
bool ScanForByte(const BlockSearch& s, size_t from, size_t& at);

// Searches of two or more bytes, and all folded ones.
struct BlockScanners {
  bool (*exact)(const BlockSearch& s, size_t from, size_t& at);
  bool (*folded)(const BlockSearch& s, const UpperTable& table, size_t from, size_t& at);
};

extern const BlockScanners kBlockScanners1;
extern const BlockScanners kBlockScanners16;
extern const BlockScanners kBlockScanners32;

// Every set of scanners this processor runs, the widest last.
std::span<const BlockScanners* const> RunnableBlockScanners();

// The search of FindBlockExact (table null) or of FindBlockFolded (folding
// through table) with the given scanners; those functions use the widest.
void FindBlockWith(const BlockScanners& scanners, const UpperTable* table,
                   std::span<const char> pattern, std::span<const char> text, uint32_t start,
                   bool& found, uint32_t& position);

// FindEveryBlock with the given scanners, folding through table when it is
// not null; FindEveryBlock uses the widest and the process's table.
uint32_t FindEveryBlockWith(const BlockScanners& scanners, const UpperTable* table,
                            std::span<const char> pattern, std::span<const char> text, TextEnd end,
                            OccurrenceVisitor visit, void* context);
