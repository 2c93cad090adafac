#include <windows.h>

#include "engine/upper_case.h"

// One byte at a time, so that the system's current ANSI code page decides
// each byte's upper-case form on its own. Under the UTF-8 code page
// (vornalt-cli.exe's) a byte above 0x7F is part of a character, never one
// on its own: it stays as it is, as on Linux.
uint8_t PlatformUpperCase(uint8_t c) {
  if (c > 0x7F && GetACP() == CP_UTF8) return c;
  char buffer = static_cast<char>(c);
  CharUpperBuffA(&buffer, 1);
  return static_cast<uint8_t>(buffer);
}
