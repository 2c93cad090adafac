/*
 * Measures text bounded by a NUL or a capacity, and appends a piece only when all of it fits with
 * the closing NUL after it.
 */
#include "engine/path_text.h"

#include <cstring>

size_t BoundedLength(const char* s, size_t capacity) {
  size_t length = 0;
  while (length < capacity && s[length] != '\0') ++length;
  return length;
}

bool AppendWhole(PathText& path, const char* piece, size_t pieceCapacity) {
  const size_t used = BoundedLength(path.text, kPathCapacity);
  const size_t length = BoundedLength(piece, pieceCapacity);
  if (used + length > kPathChars) return false;
  std::memcpy(path.text + used, piece, length);
  path.text[used + length] = '\0';
  return true;
}
