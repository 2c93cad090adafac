// The platform's upper-case form of one byte, asked once per byte value
// while the upper-case table is built.
#pragma once

#include <cstdint>

uint8_t PlatformUpperCase(uint8_t c);
