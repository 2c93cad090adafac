// The folder walk over real folders: what it visits, in which order, and
// what the job counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/replace_job.h"
#include "engine/replace_job_test_support.h"
#include "engine/walk_recorder_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

// The walk's order between siblings is not fixed, so only the shape is checked, plus that the
// root's two files come first in either order.
TEST(Walk, VisitsAFoldersFilesBeforeItsSubfoldersDepthFirst) {
  TempTree tree;
  for (const char* name : {"r1.txt", "r2.txt", "A/a1.txt", "A/a2.txt", "A/B/b1.txt", "A/B/C/c1.txt",
                           "D/d1.txt", "D/E/e1.txt", "F/f1.txt"}) {
    const std::string relative = name;
    const size_t slash = relative.rfind('/');
    if (slash != std::string::npos) tree.MakeFolder(relative.substr(0, slash));
    tree.Write(relative, "x");
  }
  const std::vector<std::string> seen = WalkRecorder::Walk(tree, "*.txt", true);
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_TRUE(IsDepthFirstPreOrder(seen)) << testing::PrintToString(seen);
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.begin() + 2),
            (std::set<std::string>{"r1.txt", "r2.txt"}));
}

// The size is the five bytes written, and the folder is sub's full path as FolderPath gives it.
TEST(Walk, HandsTheVisitorTheFoldersPathAndTheListedSize) {
  TempTree tree;
  tree.MakeFolder("sub");
  tree.Write("sub/five.txt", "12345");
  WalkRecorder recorder;
  const std::string root = tree.Root();
  WalkTree({root.c_str(), root.size() + 1}, std::span<const char>("*.txt"), 1, WalkRecorder::Visit);
  ASSERT_EQ(recorder.visits.size(), 1u);
  EXPECT_EQ(recorder.visits[0].folder, tree.FolderPath("sub"));
  EXPECT_EQ(recorder.visits[0].name, "five.txt");
  EXPECT_EQ(recorder.visits[0].size, 5u);
}

// The mask skips top.md and docs/notes.md but not the folder more.md, which is entered; without
// subfolders only top.txt is left.
TEST(Walk, AppliesTheMaskToFilesOnlyInEveryFolder) {
  TempTree tree;
  tree.MakeFolder("docs");
  tree.MakeFolder("more.md");
  tree.Write("top.txt", "x");
  tree.Write("top.md", "x");
  tree.Write("docs/a.txt", "x");
  tree.Write("docs/notes.md", "x");
  tree.Write("more.md/b.txt", "x");
  EXPECT_EQ(WalkRecorder::SortedWalk(tree, "*.txt", true),
            (std::vector<std::string>{"docs/a.txt", "more.md/b.txt", "top.txt"}));
  EXPECT_EQ(WalkRecorder::SortedWalk(tree, "*.txt", false), (std::vector<std::string>{"top.txt"}));
}

// Only the leading full stop counts: "a.b" is entered, ".git" is not.
TEST(Walk, NeverEntersFoldersWhoseNamesBeginWithAFullStop) {
  TempTree tree;
  tree.MakeFolder(".git");
  tree.MakeFolder("a.b");
  tree.Write(".git/config.txt", "x");
  tree.Write("a.b/in.txt", "x");
  EXPECT_EQ(WalkRecorder::SortedWalk(tree, "*.txt", true),
            (std::vector<std::string>{"a.b/in.txt"}));
}

// Two matches in a.txt and one in sub/b.txt give {2, 2, 3} both times, so a trailing separator
// neither drops nor repeats a file.
TEST(Walk, GivesTheSameJobWithOrWithoutTheSeparatorAtTheRootsEnd) {
  TempTree tree;
  tree.MakeFolder("sub");
  tree.Write("a.txt", "find find");
  tree.Write("sub/b.txt", "find");
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "find", "find", true, true), (JobCounters{2, 2, 3}));
  EXPECT_EQ(RunJob(tree.Root() + kPathSeparator, "*.txt", "find", "find", true, true),
            (JobCounters{2, 2, 3}));
}

// A missing root yields all-zero counters.
TEST(Walk, CountsNothingUnderAMissingRoot) {
  TempTree tree;
  EXPECT_EQ(RunJob(tree.Path("missing"), "*.*", "a", "b", true, true), (JobCounters{0, 0, 0}));
}

// Every level adds two characters ("a" and the separator) until the path is
// full; the Windows test program has the same 256 KiB stack as vornalt.exe.
TEST(Walk, GoesAsDeepAsPathsGo) {
  TempTree tree;
  std::string relative;
  while (tree.FolderPath(relative + "a/").size() <= kPathChars - 1) relative += "a/";
  tree.MakeFolder(relative);
  tree.Write(relative + "f", "deep");
  if (!tree.Exists(relative + "f"))
    GTEST_SKIP() << "this system cannot make a path of 260 characters";
  // More than a hundred levels, each a recursion step of the walk.
  ASSERT_GT(relative.size() / 2, 100u);
  // The deep file must be the only visit, and the job must rewrite it.
  EXPECT_EQ(WalkRecorder::Walk(tree, "*", true), (std::vector<std::string>{relative + "f"}));
  EXPECT_EQ(RunJob(tree.Root(), "*", "deep", "found", true, true), (JobCounters{1, 1, 1}));
  EXPECT_EQ(tree.Read(relative + "f"), "found");
}

TEST(Walk, TakesAnEmptyRootForTheCurrentFolder) {
  TempTree tree;
  tree.Write("here.txt", "x");
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current folder is restored before any assertion, so a failure leaves later tests in their
  // own folder.
  std::filesystem::current_path(tree.Root());
  WalkRecorder recorder;
  // A span of "" still holds its NUL, size 1.
  WalkTree(std::span<const char>(""), std::span<const char>("*.txt"), 0, WalkRecorder::Visit);
  std::filesystem::current_path(previous);
  ASSERT_EQ(recorder.visits.size(), 1u);
  // With the current folder as root, the folder handed over is empty.
  EXPECT_EQ(recorder.visits[0].folder, "");
  EXPECT_EQ(recorder.visits[0].name, "here.txt");
}

}  // namespace
