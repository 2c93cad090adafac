// The job of vornalt.exe run from a test, and its counts as test values.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "common/types.h"

// Runs RunReplaceJob with the texts in buffers of the dialog's capacities.
JobCounters RunJob(const std::string& root, std::string_view mask, std::string_view find,
                   std::string_view replace, bool caseSensitive, bool subdir);

inline bool operator==(const JobCounters& a, const JobCounters& b) {
  return a.filesFound == b.filesFound && a.filesChanged == b.filesChanged &&
         a.replacements == b.replacements;
}
void PrintTo(const JobCounters& c, std::ostream* os);
