/*
 * Builds the text of the report box: the job's counts, a cancel line, and up to kShownNames named
 * files followed by the number left out.
 */
#include "app/task_report.h"

#include "app/report.h"

namespace {

// Names shown in one report box.
constexpr uint32_t kShownNames = 20;

}  // namespace

void NamedFiles::Add(std::string_view path, std::string_view reason) {
  std::lock_guard guard(lock_);
  // count_ grows on every call, even past the limit, so Text can give the rest's number: 23 calls
  // keep 20 lines and add "... and 3 more.".
  if (++count_ > kShownNames) return;
  lines_.append(path).append(": ").append(reason) += '\n';
}

std::string NamedFiles::Text() const {
  std::lock_guard guard(lock_);
  if (count_ <= kShownNames) return lines_;
  return lines_ + "... and " + std::to_string(count_ - kShownNames) + " more.\n";
}

std::string WithNamedFiles(std::string text, const NamedFiles& named) {
  const std::string names = named.Text();
  if (names.empty()) return text;
  text.append("\n\n").append(names);
  // Text ends in a line break whenever it is non-empty; this drops that break so the box has no
  // trailing empty line.
  text.pop_back();
  return text;
}

std::string JobReport(const JobCounters& counters, bool cancelled, const NamedFiles& named) {
  char report[kReportCapacity];
  FormatReport(counters, report, "\n");
  std::string text = report;
  if (cancelled) text.append("\n").append(kCancelledLine);
  return WithNamedFiles(std::move(text), named);
}
