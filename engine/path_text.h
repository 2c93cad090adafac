// Paths in buffers of 261 bytes, built only from pieces that fit whole: a
// path cut at the capacity would name another file or folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/types.h"

struct PathText {
  char text[kPathCapacity];
};

// Length of the text at s: the index of its first NUL among the first
// capacity bytes, else capacity. Reads nothing past the NUL.
size_t BoundedLength(const char* s, size_t capacity);

// Appends the text at piece (at most pieceCapacity bytes) to path when the
// whole of it fits in 260 characters, and says so; otherwise path is unchanged.
bool AppendWhole(PathText& path, const char* piece, size_t pieceCapacity);
