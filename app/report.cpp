/*
 * Writes a job's three counts as the two-line report into the caller's buffer; snprintf cuts any
 * text past report.size() and still ends it with a terminator.
 */
#include "app/report.h"

#include <cinttypes>
#include <cstdio>

void FormatReport(const JobCounters& counters, std::span<char> report, const char* lineBreak) {
  std::snprintf(report.data(), report.size(),
                "%" PRIu32 " files found.%s%" PRIu32 " replacements in %" PRIu32 " files.",
                counters.filesFound, lineBreak, counters.replacements, counters.filesChanged);
}
