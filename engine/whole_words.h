// Whole words for a literal block (-w without a pattern): an occurrence
// counts only where it begins and ends at a word boundary, as \b in a
// pattern: the bytes on either side of the boundary are one a word byte and
// the other not (or the text's edge). Word bytes are ASCII letters, digits,
// the underscore and every byte above 0x7F: a literal job does not decode
// characters, and counting the bytes of é, ß or 中 as word bytes keeps a
// whole-word job from ever cutting a word written with them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/block_matcher.h"

bool IsWordByte(char c);

// As FindEveryBlock, with only the occurrences that are whole words: after
// one that is not, the search goes on from the byte after its start, so an
// overlapping whole word is still found.
uint32_t FindEveryWholeWord(bool folded, std::span<const char> pattern, std::span<const char> text,
                            OccurrenceVisitor visit, void* context,
                            TextEnd end = TextEnd::FirstNul);

// The same over one window of a longer text read piece by piece: before is
// the byte before the window (none at the text's start), and last says that
// the text ends with the window. Unless it does, an occurrence that ends at
// the window's end is not decided (the byte after it is unread): the search
// stops before it, and the next window must begin at or before it.
uint32_t FindWholeWordsInWindow(bool folded, std::span<const char> pattern,
                                std::span<const char> window, std::optional<char> before, bool last,
                                OccurrenceVisitor visit, void* context, TextEnd end);
