// The report shown after every replacement job, without any window call.
#pragma once

#include <cstdint>
#include <span>

#include "common/types.h"

inline constexpr uint32_t kReportCapacity = 1025;

// "N files found.\rN replacements in N files." with files found, replacements
// and files changed, in that order; the words stay plural for every count.
// lineBreak separates the two lines: "\r" in the Windows message box.
void FormatReport(const JobCounters& counters, std::span<char> report, const char* lineBreak);
