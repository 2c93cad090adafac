// The largest block the general allocator hands out.
#pragma once

#include <cstddef>

inline constexpr size_t kLargestAllocation = 0x3FFFFFE4;
