#include <windows.h>

#include "engine/upper_case.h"

// One byte at a time, so that the system's current ANSI code page decides
// each byte's upper-case form on its own.
uint8_t PlatformUpperCase(uint8_t c) {
  char buffer = static_cast<char>(c);
  CharUpperBuffA(&buffer, 1);
  return static_cast<uint8_t>(buffer);
}
