// One file's edits as git's unified diff, built while the edits arrive: each
// edit's byte range gives the lines it touches, neighbouring changed lines
// form one change, and changes with at most six unchanged lines between them
// share a hunk with three lines of context around. Lines are bytes up to and
// including their LF, CR bytes and all, so that `git apply` of the output
// makes exactly the bytes the edits make.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Escape sequences around the kinds of lines; all empty for plain text.
struct DiffColors {
  std::string_view header;  // diff --git, ---, +++
  std::string_view hunk;    // @@ ... @@
  std::string_view removed;
  std::string_view added;
  std::string_view reset;
};

inline constexpr DiffColors kNoColors{};
inline constexpr DiffColors kTerminalColors{"\x1b[1m", "\x1b[36m", "\x1b[31m", "\x1b[32m",
                                            "\x1b[m"};

// A path as git writes it in a patch: prefix and path as they are, unless
// the path holds a control byte, a double quote or a backslash; then the
// whole name in double quotes with C escapes (octal for bytes without one).
std::string GitQuotedPath(std::string_view prefix, std::string_view path);

class UnifiedDiff {
 public:
  // Appends to out: first the file's header, then its hunks. path is relative
  // to the job's folder, with '/' between names.
  UnifiedDiff(std::span<const char> original, std::string_view path, const DiffColors& colors,
              std::string& out);

  // Edits in increasing order, never overlapping, none empty.
  void Edit(uint64_t offset, uint64_t length, std::string_view replacement);
  void Finish();

 private:
  struct Piece {
    uint64_t offset;
    uint64_t length;
    std::string_view replacement;
  };

  size_t LineStart(size_t position) const;
  size_t LineEnd(size_t position) const;
  uint64_t LineNumber(size_t position);
  uint64_t LinesBetween(size_t from, size_t to) const;
  void CloseChange();
  void OpenHunk(size_t changeStart);
  void CloseHunk();
  void AppendLines(char sign, std::string_view colour, std::string_view text, bool endsFile);
  std::string NewText() const;

  std::span<const char> original_;
  const DiffColors& colors_;
  std::string& out_;
  // The change being gathered: whole lines [changeStart_, changeEnd_).
  std::vector<Piece> pieces_;
  size_t changeStart_ = 0;
  size_t changeEnd_ = 0;
  // The hunk being built; its lines are appended to body_ until it closes.
  bool hunkOpen_ = false;
  size_t hunkStart_ = 0;
  size_t hunkEnd_ = 0;  // the end of its last change
  uint64_t oldLines_ = 0;
  uint64_t newLines_ = 0;
  std::string body_;
  size_t shownUpTo_ = 0;   // no context before this: earlier hunks showed it
  int64_t lineShift_ = 0;  // new line numbers minus old ones after the last hunk
  size_t countedTo_ = 0;   // LineNumber's cursor
  uint64_t countedLines_ = 0;
};
