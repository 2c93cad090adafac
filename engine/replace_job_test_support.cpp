/*
 * Lets a test run the dialog's job from ordinary strings. Each text is copied into a zero-filled
 * buffer of the dialog's capacity, RunReplaceJob writes its three counts, and PrintTo gives gtest
 * a readable form of them when a comparison fails.
 */
#include "engine/replace_job_test_support.h"

#include <algorithm>

#include "engine/replace_job.h"

namespace {

template <size_t kCapacity>
struct TextBuffer {
  char text[kCapacity] = {};
  explicit TextBuffer(std::string_view s) {
    // A longer text is cut to kCapacity bytes; the zero fill ends a shorter one.
    std::copy_n(s.data(), std::min(s.size(), kCapacity), text);
  }
};

}  // namespace

JobCounters RunJob(const std::string& root, std::string_view mask, std::string_view find,
                   std::string_view replace, bool caseSensitive, bool subdir) {
  const TextBuffer<kPathCapacity> pathText(root);
  const TextBuffer<kPathCapacity> maskText(mask);
  const TextBuffer<kTextCapacity> findText(find);
  const TextBuffer<kTextCapacity> replaceText(replace);
  // Each count starts at 99, so one the job never wrote stands out against the expected values.
  JobCounters counters{99, 99, 99};
  RunReplaceJob(pathText.text, maskText.text, findText.text, replaceText.text,
                caseSensitive ? 1 : 0, subdir ? 1 : 0, counters.filesFound, counters.filesChanged,
                counters.replacements);
  return counters;
}

void PrintTo(const JobCounters& c, std::ostream* os) {
  *os << "{found " << c.filesFound << ", changed " << c.filesChanged << ", replacements "
      << c.replacements << "}";
}
