// The report box after a job, a preview's patch or an undo of the desktop
// program: the counts, the line of a cancel, and the files left alone or put
// back with their reasons, so that nothing happens to a file unsaid.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "common/types.h"

inline constexpr char kCancelledLine[] = "Cancelled before every file was searched.";

// The files a task names, as "PATH: REASON" lines; past a screenful only
// their number, so that the box still fits on the screen.
class NamedFiles {
 public:
  // From any thread.
  void Add(std::string_view path, std::string_view reason);
  // The lines, each ending in a line break; empty when none was named.
  std::string Text() const;

 private:
  mutable std::mutex lock_;
  std::string lines_;
  uint32_t count_ = 0;
};

// The usual report of a job ("N files found.\nN replacements in N
// files."), then the line of a cancel, then the files named.
std::string JobReport(const JobCounters& counters, bool cancelled, const NamedFiles& named);

// text, then the named files after an empty line.
std::string WithNamedFiles(std::string text, const NamedFiles& named);
