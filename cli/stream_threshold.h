// The size above which the command line streams a file rather than hold it
// whole, in jobs and in undos.
#pragma once

#include <cstdint>

// kStreamAbove, unless the test hook QM_STREAM_THRESHOLD=BYTES asks for
// another, so that tests stream files of a few KiB.
uint64_t StreamThreshold();
