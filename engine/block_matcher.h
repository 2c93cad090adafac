// The block matcher: finds the next occurrence of a pattern in a text, at or
// after a start index, comparing bytes exactly or after case folding.
//
// Both texts end at their first NUL byte, or at their buffer's end when they
// hold none. The occurrence reported is the leftmost one that lies wholly
// before the text's end; an empty pattern is found nowhere. A search never
// allocates, never calls into the platform and never changes its inputs, so
// any number of threads may search at once.
#pragma once

#include <cstdint>
#include <span>

// Case folding of single bytes. Built once per process and never changed
// afterwards; the folded search reads nothing else that is shared.
struct UpperTable {
  uint8_t upper[256];  // entry c: the upper-case form of byte c
  // Derived for the folded search: the one other byte that folds like c, or
  // c itself when there is none.
  uint8_t partner[256];
  // No byte folds like two others, and none folds like NUL: then comparing a
  // byte with a pattern byte and its partner is the whole folded comparison.
  bool pairsOnly;
};

// Fills partner and pairsOnly from upper.
void CompleteUpperTable(UpperTable& table);

// Builds the table on the first call; later calls, from any thread, wait for
// that one to finish and change nothing. Front ends call it at start-up; the
// folded search and the per-file work call it too, so forgetting it is safe.
void BuildUpperTable();

// The table, built first if no one has built it yet.
const UpperTable& GetUpperTable();

inline uint8_t FoldChar(uint8_t c) {
  return GetUpperTable().upper[c];
}

// found becomes true or false; position is written only when found is true.
using BlockFinder = void (*)(std::span<const char> pattern, std::span<const char> text,
                             uint32_t start, bool& found, uint32_t& position);

// Two bytes match when they are equal.
void FindBlockExact(std::span<const char> pattern, std::span<const char> text, uint32_t start,
                    bool& found, uint32_t& position);

// Two bytes match when they fold to the same byte.
void FindBlockFolded(std::span<const char> pattern, std::span<const char> text, uint32_t start,
                     bool& found, uint32_t& position);

// Told of each occurrence that FindEveryBlock finds, with its position.
using OccurrenceVisitor = void (*)(void* context, uint32_t position);

// Where FindEveryBlock's text ends: at its first NUL byte, as for every other
// search here, or at the end of its buffer, NUL bytes being bytes like any
// other (a binary file searched whole). The pattern ends at its first NUL
// either way, so no occurrence holds one.
enum class TextEnd : uint8_t { FirstNul, BufferEnd };

// Every occurrence of pattern in text, left to right and never overlapping:
// the answers of FindBlockExact (or, when folded, FindBlockFolded) searched
// again from the end of each occurrence, with the search set up once. For
// texts with millions of occurrences. Returns how many were found.
uint32_t FindEveryBlock(bool folded, std::span<const char> pattern, std::span<const char> text,
                        OccurrenceVisitor visit, void* context, TextEnd end = TextEnd::FirstNul);
