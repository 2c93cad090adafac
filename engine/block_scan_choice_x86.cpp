#include "engine/block_scan.h"

// The 32-bit Windows program may meet a processor without SSE2; x86-64 always
// has it.
std::span<const BlockScanners* const> RunnableBlockScanners() {
  static const BlockScanners* const kAll[] = {&kBlockScanners1, &kBlockScanners16,
                                              &kBlockScanners32};
  static const size_t runnable = [] {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("sse2")) return 1;
    return __builtin_cpu_supports("avx2") ? 3 : 2;
  }();
  return {kAll, runnable};
}
