/*
 * Builds the sixteen-lane exact and folded scanners from the shared lane templates.
 */
#include "engine/block_scan_lanes.h"

constinit const BlockScanners kBlockScanners16{ScanExact<16>, ScanFolded<16>};
