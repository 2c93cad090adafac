/*
 * Splits one file's diff into lines, each tagged by its first bytes, and splits a line at its CR
 * bytes for display.
 */
#include "app/diff_lines.h"

namespace {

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
    // Once a hunk line is seen, inHeader stays false, so a later line starting with - or + is
    // Removed or Added, not Header.
    inHeader = inHeader && kind != DiffLineKind::Hunk;
    lines.push_back({kind, line});
    part.remove_prefix(end == std::string_view::npos ? part.size() : end + 1);
  }
  return lines;
}

std::vector<std::string_view> SplitAtCr(std::string_view text) {
  std::vector<std::string_view> pieces;
  // For "a\rb\r" the pieces are "a", "b" and an empty last piece.
  for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r')) {
    pieces.push_back(text.substr(0, cr));
    text.remove_prefix(cr + 1);
  }
  pieces.push_back(text);
  return pieces;
}
