/*
 * Without a processor check, only the sixteen-byte scanners are offered.
 */
#include "engine/block_scan.h"

std::span<const BlockScanners* const> RunnableBlockScanners() {
  static const BlockScanners* const kAll[] = {&kBlockScanners16};
  return kAll;
}
