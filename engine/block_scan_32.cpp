// Compiled for AVX2; called only on processors that have it.
#include "engine/block_scan_lanes.h"

constinit const BlockScanners kBlockScanners32{ScanExact<32>, ScanFolded<32>};
