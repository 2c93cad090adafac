// The general allocator's limit: a request for more than 0x3FFFFFE4 bytes
// yields a null pointer and raises nothing, as a request that cannot be met
// does. msvcrt's malloc hands out such blocks while address space lasts; the
// link (--wrap=malloc) routes every malloc, operator new's included, through here.
#include <cstddef>

#include "runtime/allocation_limit.h"

extern "C" void* __real_malloc(size_t size);

extern "C" void* __wrap_malloc(size_t size) {
  if (size > kLargestAllocation) return nullptr;
  return __real_malloc(size);
}
