/*
 * Offers the sixteen-byte scanners, and also the AVX2 ones when the processor reports AVX2, probed
 * once per process.
 */
#include "engine/block_scan.h"

std::span<const BlockScanners* const> RunnableBlockScanners() {
  static const BlockScanners* const kAll[] = {&kBlockScanners16, &kBlockScanners32};
  static const size_t runnable = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 2 : 1;
  }();
  return {kAll, runnable};
}
