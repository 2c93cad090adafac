// A name or pattern as the platform gets it: its first 260 characters, with
// a NUL forced after them, so a longer text is cut there.
#pragma once

#include <cstring>

#include "common/types.h"

struct CutName {
  char text[kPathCapacity];
  explicit CutName(const char* name) {
    const size_t length = strnlen(name, kPathChars);
    std::memcpy(text, name, length);
    text[length] = '\0';
  }
};
