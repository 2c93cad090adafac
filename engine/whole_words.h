// Whole words for a literal block (-w without a pattern): an occurrence
// counts only where it begins and ends at a word boundary, as \b in a
// pattern: the bytes on either side of the boundary are one a word byte and
// the other not (or the text's edge). Word bytes are ASCII letters, digits,
// the underscore and every byte above 0x7F: a literal job does not decode
// characters, and counting the bytes of é, ß or 中 as word bytes keeps a
// whole-word job from ever cutting a word written with them.
#pragma once

#include <cstdint>
#include <span>

#include "engine/block_matcher.h"

bool IsWordByte(char c);

// As FindEveryBlock, with only the occurrences that are whole words: after
// one that is not, the search goes on from the byte after its start, so an
// overlapping whole word is still found.
uint32_t FindEveryWholeWord(bool folded, std::span<const char> pattern, std::span<const char> text,
                            OccurrenceVisitor visit, void* context,
                            TextEnd end = TextEnd::FirstNul);
