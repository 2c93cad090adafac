/*
 * Checks the allocation limit as it applies to callers. Requests above kLargestAllocation give
 * null, a request at the limit raises nothing, small requests are served, and new[] above the
 * limit throws.
 */
#include <initializer_list>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "runtime/allocation_limit.h"

// Stored through a volatile pointer so that the compiler cannot drop the calls.
void* Allocate(size_t size) {
  // Going through std::malloc means the test passes through the wrapped malloc that the link puts
  // in its place.
  void* volatile block = std::malloc(size);
  return block;
}

TEST(Allocation, RequestsOverTheLimitYieldNull) {
  for (size_t size : {kLargestAllocation + 1, size_t{0x40000000}, size_t{0x7FFFFFFF}, SIZE_MAX}) {
    void* block = Allocate(size);
    EXPECT_EQ(block, nullptr) << size;
    std::free(block);
  }
}

// Only checks that nothing is raised. The block may be null, and std::free(nullptr) does nothing.
TEST(Allocation, RequestAtTheLimitRaisesNothing) {
  void* block = Allocate(kLargestAllocation);
  std::free(block);
}

TEST(Allocation, SmallRequestsAreServed) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{1} << 24}) {
    void* block = Allocate(size);
    EXPECT_NE(block, nullptr) << size;
    std::free(block);
  }
}

char* NewArray(size_t size) {
  char* volatile block = new char[size];
  return block;
}

// The wrapper returns null, and operator new turns that into std::bad_alloc.
TEST(Allocation, OperatorNewOverTheLimitThrowsBadAlloc) {
  EXPECT_THROW(delete[] NewArray(kLargestAllocation + 1), std::bad_alloc);
}
