// The patch of one file, byte for byte, for the shapes of change that matter
// to `git apply`: context, merged and separate hunks, missing final line
// breaks, edits that take a line break, CR LF lines, quoted names, colour.
#include "engine/unified_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every occurrence, left to right and never overlapping, as the job hands
// them over.
std::string Patch(const std::string& original, const std::string& find, const std::string& replace,
                  const std::string& path = "f.txt", const DiffColors& colors = kNoColors) {
  std::string out;
  UnifiedDiff diff(original, path, colors, out);
  for (size_t at = original.find(find); at != std::string::npos;
       at = original.find(find, at + find.size())) {
    diff.Edit(at, find.size(), replace);
  }
  diff.Finish();
  return out;
}

const std::string kHeader = "diff --git a/f.txt b/f.txt\n--- a/f.txt\n+++ b/f.txt\n";

struct PatchCase {
  const char* what;
  std::string original;
  std::string find;
  std::string replace;
  std::string hunks;  // what follows the header
};

const PatchCase kCases[] = {
    {"three lines of context", "1\n2\n3\n4\nfoo\n6\n7\n8\n9\n", "foo", "bar",
     "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-foo\n+bar\n 6\n 7\n 8\n"},
    {"first and last line", "foo\n2\nfoo\n", "foo", "x",
     "@@ -1,3 +1,3 @@\n-foo\n+x\n 2\n-foo\n+x\n"},
    {"no line break at the end", "a\nfoo", "foo", "bar",
     "@@ -1,2 +1,2 @@\n a\n-foo\n\\ No newline at end of file\n+bar\n\\ No newline at end of "
     "file\n"},
    {"the whole file goes", "foo", "foo", "",
     "@@ -1 +0,0 @@\n-foo\n\\ No newline at end of file\n"},
    {"a line break taken joins the next line", "x\nfoo\ny\n", "foo\n", "",
     "@@ -1,3 +1,2 @@\n x\n-foo\n-y\n+y\n"},
    {"a line break put in splits the line", "a foo b\n", "foo", "1\n2",
     "@@ -1 +1,2 @@\n-a foo b\n+a 1\n+2 b\n"},
    {"CR bytes stay in their lines", "a\r\nfoo\r\n", "foo", "bar",
     "@@ -1,2 +1,2 @@\n a\r\n-foo\r\n+bar\r\n"},
    {"changes six lines apart share a hunk", "foo\n1\n2\n3\n4\n5\n6\nfoo\n", "foo", "x",
     "@@ -1,8 +1,8 @@\n-foo\n+x\n 1\n 2\n 3\n 4\n 5\n 6\n-foo\n+x\n"},
    {"changes seven lines apart do not", "foo\n1\n2\n3\n4\n5\n6\n7\nfoo\n", "foo", "xx\nyy",
     "@@ -1,4 +1,5 @@\n-foo\n+xx\n+yy\n 1\n 2\n 3\n@@ -6,4 +7,5 @@\n 5\n 6\n 7\n-foo\n+xx\n+yy\n"},
    {"two occurrences in one line", "foo foo\n", "foo", "x", "@@ -1 +1 @@\n-foo foo\n+x x\n"},
    {"a block over several lines", "a\nb\nc\nd\n", "b\nc\n", "B\n",
     "@@ -1,4 +1,3 @@\n a\n-b\n-c\n+B\n d\n"},
};

TEST(UnifiedDiff, WritesGitsFormatForEveryShapeOfChange) {
  for (const PatchCase& c : kCases) {
    EXPECT_EQ(Patch(c.original, c.find, c.replace), kHeader + c.hunks) << c.what;
  }
}

TEST(UnifiedDiff, QuotesNamesAsGitDoes) {
  EXPECT_EQ(GitQuotedPath("a/", "sub/plain name.txt"), "a/sub/plain name.txt");
  EXPECT_EQ(GitQuotedPath("a/", "r\xC3\xA9sum\xC3\xA9.txt"), "a/r\xC3\xA9sum\xC3\xA9.txt");
  EXPECT_EQ(GitQuotedPath("b/", "tab\there\n.txt"), "\"b/tab\\there\\n.txt\"");
  EXPECT_EQ(GitQuotedPath("a/", "q\"b\\\x1b\x7f"), "\"a/q\\\"b\\\\\\033\\177\"");
  const std::string patch = Patch("foo\n", "foo", "x", "a\tb");
  EXPECT_EQ(patch.substr(0, patch.find('\n')), "diff --git \"a/a\\tb\" \"b/a\\tb\"");
  // patch reads a name up to a tab when it holds a space.
  const std::string spaced = "diff --git a/a b b/a b\n--- a/a b\t\n+++ b/a b\t\n@@ -1 +1 @@\n";
  EXPECT_EQ(Patch("foo\n", "foo", "x", "a b").substr(0, spaced.size()), spaced);
}

TEST(UnifiedDiff, ColoursHeadersHunksAndChangedLines) {
  EXPECT_EQ(Patch("a\nfoo\n", "foo", "bar", "f.txt", kTerminalColors),
            "\x1b[1mdiff --git a/f.txt b/f.txt\x1b[m\n\x1b[1m--- a/f.txt\x1b[m\n"
            "\x1b[1m+++ b/f.txt\x1b[m\n\x1b[36m@@ -1,2 +1,2 @@\x1b[m\n a\n"
            "\x1b[31m-foo\x1b[m\n\x1b[32m+bar\x1b[m\n");
}

}  // namespace
