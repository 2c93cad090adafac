#include "engine/upper_case.h"

// ASCII letters only. Text on Linux is mostly UTF-8, where bytes above 0x7F
// are pieces of multi-byte characters: folding them one by one as if they were
// letters of an 8-bit code page would make different characters match.
uint8_t PlatformUpperCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}
