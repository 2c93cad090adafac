#include "app/diff_lines.h"

namespace {

constexpr std::string_view kCrSymbol = "\xE2\x90\x8D";

// The header lines come before the first hunk, and a binary file is one
// line of its own.
DiffLineKind KindOf(std::string_view line, bool inHeader) {
  if (line.starts_with("@@")) return DiffLineKind::Hunk;
  if (inHeader) return DiffLineKind::Header;
  if (line.starts_with('-')) return DiffLineKind::Removed;
  if (line.starts_with('+')) return DiffLineKind::Added;
  if (line.starts_with('\\')) return DiffLineKind::Note;
  return DiffLineKind::Context;
}

}  // namespace

std::vector<DiffLine> SplitDiffLines(std::string_view part) {
  std::vector<DiffLine> lines;
  bool inHeader = true;
  while (!part.empty()) {
    const size_t end = part.find('\n');
    const std::string_view line = part.substr(0, end);
    const DiffLineKind kind = KindOf(line, inHeader);
    inHeader = inHeader && kind != DiffLineKind::Hunk;
    lines.push_back({kind, line});
    part.remove_prefix(end == std::string_view::npos ? part.size() : end + 1);
  }
  return lines;
}

std::string WithVisibleCr(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (c == '\r') {
      shown += kCrSymbol;
    } else {
      shown += c;
    }
  }
  return shown;
}
