// The largest block the general allocator hands out, and so the largest file
// any job holds whole.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kLargestAllocation = 0x3FFFFFE4;

// Every job, on every platform, leaves files beyond 1,073,741,790 bytes alone
// rather than read them in part. A file's buffer takes its size and at most
// two bytes more, so the largest file's buffer still fits in one allocation.
inline constexpr uint64_t kLargestFileHeld = kLargestAllocation - 6;
