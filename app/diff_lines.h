// The lines of one file's diff as the preview window shows them: each with
// its kind, for its colour (removed lines red, added lines green), and cut
// at its CR bytes, which the window marks, since a CR LF line and an LF line
// look alike otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class DiffLineKind : uint8_t { Header, Hunk, Context, Removed, Added, Note };

struct DiffLine {
  DiffLineKind kind;
  std::string_view text;  // without its LF
};

std::vector<DiffLine> SplitDiffLines(std::string_view part);

// The pieces of text between its CR bytes: one more than there are CRs.
std::vector<std::string_view> SplitAtCr(std::string_view text);
