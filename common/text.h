// Texts in buffers of fixed capacity.
//
// A text ends at its first NUL byte; a text that fills its buffer exactly has
// no NUL and its length is the capacity. Every operation is given each
// buffer's capacity (through the span's size), never reads or writes beyond
// it, writes a NUL only when room is left, and cuts a longer text without
// notice.
#pragma once

#include <cstdint>
#include <span>

// Index of the first NUL among the buffer's bytes, else its capacity.
uint32_t TextLength(std::span<const char> buffer);

// Copies as much of source as fits into destination.
void TextAssign(std::span<const char> source, std::span<char> destination);

// Puts as much of source as fits after destination's text.
void TextAppend(std::span<const char> source, std::span<char> destination);

// destination := first followed by second, cut at destination's capacity.
// destination may be the same buffer as first, second or both.
void TextConcat(std::span<const char> first, std::span<const char> second,
                std::span<char> destination);
