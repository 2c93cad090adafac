/*
 * Reads the threshold from QM_STREAM_THRESHOLD in decimal, else kStreamAbove.
 */
#include "cli/stream_threshold.h"

#include <cstdlib>

#include "engine/job.h"

uint64_t StreamThreshold() {
  const char* value = std::getenv("QM_STREAM_THRESHOLD");
  return value != nullptr ? std::strtoull(value, nullptr, 10) : kStreamAbove;
}
