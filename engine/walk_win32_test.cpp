// Hidden and system files and folders stay out of the walk on Windows;
// files whose names begin with "." are visited like any other.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/replace_job.h"
#include "engine/replace_job_test_support.h"
#include "engine/walk_recorder_test_support.h"
#include "engine/wine_link_test_support_win32.h"
#include "fs/temp_tree_test_support.h"

namespace {

void SetAttributes(const TempTree& tree, const std::string& relative, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesA(tree.Path(relative).c_str(), attributes)) << relative;
}

TEST(WalkWin32, SkipsHiddenAndSystemFilesAndFolders) {
  TempTree tree;
  for (const char* folder : {"hidden", "system", "plain"}) tree.MakeFolder(folder);
  for (const char* file : {"hidden.txt", "system.txt", "plain.txt", "readonly.txt", "hidden/in.txt",
                           "system/in.txt", "plain/in.txt"}) {
    tree.Write(file, "find");
  }
  SetAttributes(tree, "hidden.txt", FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(tree, "system.txt", FILE_ATTRIBUTE_SYSTEM);
  SetAttributes(tree, "readonly.txt", FILE_ATTRIBUTE_READONLY);
  SetAttributes(tree, "hidden", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(tree, "system", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(WalkRecorder::SortedWalk(tree, "*.txt", true),
            (std::vector<std::string>{"plain.txt", "plain/in.txt", "readonly.txt"}));
  SetAttributes(tree, "readonly.txt", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "find", "x", true, true), (JobCounters{3, 3, 3}));
  EXPECT_EQ(tree.Read("hidden.txt"), "find");
  EXPECT_EQ(tree.Read("hidden/in.txt"), "find");
}

TEST(WalkWin32, VisitsFilesWhoseNamesBeginWithAFullStop) {
  TempTree tree;
  tree.Write(".profile", "find");
  EXPECT_EQ(RunJob(tree.Root(), "*.*", "find", "x", true, false), (JobCounters{1, 1, 1}));
  EXPECT_EQ(tree.Read(".profile"), "x");
}

// Folder links are reparse points, which the walk does not enter: a link to
// the folder above cannot make it loop, and one to a sibling folder cannot
// make it replace that folder's files twice.
TEST(WalkWin32, DoesNotEnterFolderLinks) {
  TempTree tree;
  tree.MakeFolder("a");
  tree.MakeFolder("b");
  tree.Write("a/in.txt", "find");
  tree.Write("b/in.txt", "find");
  UnixLinks links;
  if (!links.Make(tree.Path("a"), "../b", "tob") || !links.Make(tree.Path("a"), "..", "up")) {
    GTEST_SKIP() << "no Unix ln -s here";
  }
  EXPECT_EQ(WalkRecorder::SortedWalk(tree, "*.txt", true),
            (std::vector<std::string>{"a/in.txt", "b/in.txt"}));
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "find", "findx", true, true), (JobCounters{2, 2, 2}));
  EXPECT_EQ(tree.Read("a/in.txt"), "findx");
  EXPECT_EQ(tree.Read("b/in.txt"), "findx");
}

TEST(WalkWin32, OnlyTheBackslashEndsARoot) {
  TempTree tree;
  tree.Write("in.txt", "x");
  WalkRecorder recorder;
  const std::string root = tree.Root() + "/";
  WalkTree({root.c_str(), root.size() + 1}, std::span<const char>("*.txt"), 0, WalkRecorder::Visit);
  ASSERT_EQ(recorder.visits.size(), 1u);
  EXPECT_EQ(recorder.visits[0].folder, root + "\\");
}

}  // namespace
