// For processors without vector instructions: one position at a time, still
// without re-reading the text for every search.
#include "engine/block_scan_lanes.h"

namespace {

bool ScanExactBytes(const BlockSearch& s, size_t from, size_t& at) {
  return ScanBytes(ExactBytes{}, s, from, at);
}

bool ScanFoldedBytes(const BlockSearch& s, const UpperTable& table, size_t from, size_t& at) {
  return ScanBytes(FoldedBytes{table}, s, from, at);
}

}  // namespace

constinit const BlockScanners kBlockScanners1{ScanExactBytes, ScanFoldedBytes};
