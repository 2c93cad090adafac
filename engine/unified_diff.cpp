#include "engine/unified_diff.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kContext = 3;

bool NeedsQuoting(std::string_view path) {
  return std::any_of(path.begin(), path.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '"' || c == '\\';
  });
}

void AppendQuotedByte(char c, std::string& out) {
  static constexpr char kNamed[] = "\a\b\t\n\v\f\r";
  static constexpr char kLetters[] = "abtnvfr";
  const char* named = c != '\0' ? std::strchr(kNamed, c) : nullptr;
  const auto byte = static_cast<unsigned char>(c);
  if (named != nullptr) {
    out += '\\';
    out += kLetters[named - kNamed];
  } else if (c == '"' || c == '\\') {
    out += '\\';
    out += c;
  } else if (byte < 0x20 || byte == 0x7F) {
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
  } else {
    out += c;
  }
}

// "@@ -start,count" as diff writes it: no count when it is 1, and for an
// empty range the line before it.
std::string Range(uint64_t start, uint64_t count) {
  if (count == 1) return std::to_string(start);
  return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
}

}  // namespace

std::string GitQuotedPath(std::string_view prefix, std::string_view path) {
  std::string whole = std::string(prefix) + std::string(path);
  if (!NeedsQuoting(path)) return whole;
  std::string quoted = "\"";
  for (const char c : whole) AppendQuotedByte(c, quoted);
  return quoted + '"';
}

UnifiedDiff::UnifiedDiff(std::span<const char> original, std::string_view path,
                         const DiffColors& colors, std::string& out)
    : original_(original), colors_(colors), out_(out) {
  const std::string a = GitQuotedPath("a/", path);
  const std::string b = GitQuotedPath("b/", path);
  // A tab ends a name that holds a space, so that patch does not stop at it.
  const std::string end = path.find(' ') != std::string_view::npos ? "\t" : "";
  for (const std::string& line :
       {"diff --git " + a + " " + b, "--- " + a + end, "+++ " + b + end}) {
    out_.append(colors_.header).append(line).append(colors_.reset) += '\n';
  }
}

size_t UnifiedDiff::LineStart(size_t position) const {
  while (position > 0 && original_[position - 1] != '\n') --position;
  return position;
}

size_t UnifiedDiff::LineEnd(size_t position) const {
  const void* lineFeed =
      std::memchr(original_.data() + position, '\n', original_.size() - position);
  if (lineFeed == nullptr) return original_.size();
  return static_cast<size_t>(static_cast<const char*>(lineFeed) - original_.data()) + 1;
}

// Hunks start further on each time, so the count goes on from the last one.
uint64_t UnifiedDiff::LineNumber(size_t position) {
  countedLines_ += LinesBetween(countedTo_, position);
  countedTo_ = position;
  return countedLines_ + 1;
}

uint64_t UnifiedDiff::LinesBetween(size_t from, size_t to) const {
  return static_cast<uint64_t>(std::count(original_.begin() + static_cast<ptrdiff_t>(from),
                                          original_.begin() + static_cast<ptrdiff_t>(to), '\n'));
}

// An edit that takes a line's LF without putting one back joins that line
// with the next, so the next belongs to the change as well.
void UnifiedDiff::Edit(uint64_t offset, uint64_t length, std::string_view replacement) {
  const size_t last = static_cast<size_t>(offset + length - 1);
  const size_t start = LineStart(static_cast<size_t>(offset));
  size_t end = LineEnd(last);
  const bool joinsNext =
      original_[last] == '\n' && (replacement.empty() || replacement.back() != '\n');
  if (joinsNext && end < original_.size()) end = LineEnd(end);
  if (!pieces_.empty() && start <= changeEnd_) {
    changeEnd_ = std::max(changeEnd_, end);
  } else {
    if (!pieces_.empty()) CloseChange();
    changeStart_ = start;
    changeEnd_ = end;
  }
  pieces_.push_back({offset, length, replacement});
}

void UnifiedDiff::Finish() {
  if (!pieces_.empty()) CloseChange();
  if (hunkOpen_) CloseHunk();
}

// Unchanged lines between two changes join the hunk as context when there
// are no more than the context around both would show.
void UnifiedDiff::CloseChange() {
  if (hunkOpen_ && LinesBetween(hunkEnd_, changeStart_) <= 2 * kContext) {
    const std::string_view between(original_.data() + hunkEnd_, changeStart_ - hunkEnd_);
    AppendLines(' ', {}, between, false);
  } else {
    if (hunkOpen_) CloseHunk();
    OpenHunk(changeStart_);
  }
  const bool endsFile = changeEnd_ == original_.size();
  const std::string_view old(original_.data() + changeStart_, changeEnd_ - changeStart_);
  AppendLines('-', colors_.removed, old, endsFile);
  AppendLines('+', colors_.added, NewText(), endsFile);
  hunkEnd_ = changeEnd_;
  pieces_.clear();
}

void UnifiedDiff::OpenHunk(size_t changeStart) {
  size_t start = changeStart;
  for (uint64_t i = 0; i < kContext && start > shownUpTo_; ++i) start = LineStart(start - 1);
  hunkOpen_ = true;
  hunkStart_ = start;
  oldLines_ = 0;
  newLines_ = 0;
  body_.clear();
  AppendLines(' ', {}, {original_.data() + start, changeStart - start}, false);
}

void UnifiedDiff::CloseHunk() {
  size_t end = hunkEnd_;
  for (uint64_t i = 0; i < kContext && end < original_.size(); ++i) end = LineEnd(end);
  AppendLines(' ', {}, {original_.data() + hunkEnd_, end - hunkEnd_}, end == original_.size());
  const uint64_t oldStart = LineNumber(hunkStart_);
  const auto newStart = static_cast<uint64_t>(static_cast<int64_t>(oldStart) + lineShift_);
  out_.append(colors_.hunk)
      .append("@@ -" + Range(oldStart, oldLines_) + " +" + Range(newStart, newLines_) + " @@")
      .append(colors_.reset) += '\n';
  out_ += body_;
  lineShift_ += static_cast<int64_t>(newLines_) - static_cast<int64_t>(oldLines_);
  shownUpTo_ = end;
  hunkOpen_ = false;
}

// Context lines count on both sides, removed lines on the old one, added on
// the new one. Only a file's last line can lack its LF.
void UnifiedDiff::AppendLines(char sign, std::string_view colour, std::string_view text,
                              bool endsFile) {
  uint64_t count = 0;
  while (!text.empty()) {
    const size_t lineFeed = text.find('\n');
    const bool whole = lineFeed != std::string_view::npos;
    const std::string_view line = text.substr(0, whole ? lineFeed : text.size());
    body_.append(colour) += sign;
    body_.append(line);
    if (!colour.empty()) body_.append(colors_.reset);
    body_ += '\n';
    if (!whole && endsFile) body_ += "\\ No newline at end of file\n";
    text.remove_prefix(whole ? lineFeed + 1 : text.size());
    ++count;
  }
  if (sign != '+') oldLines_ += count;
  if (sign != '-') newLines_ += count;
}

std::string UnifiedDiff::NewText() const {
  std::string text;
  size_t at = changeStart_;
  for (const Piece& piece : pieces_) {
    text.append(original_.data() + at, static_cast<size_t>(piece.offset) - at);
    text.append(piece.replacement);
    at = static_cast<size_t>(piece.offset + piece.length);
  }
  text.append(original_.data() + at, changeEnd_ - at);
  return text;
}
