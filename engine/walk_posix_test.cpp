// What Linux treats as hidden (names beginning with ".") and as system
// (anything but regular files and folders) stays out of the walk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/replace_job.h"
#include "engine/replace_job_test_support.h"
#include "engine/walk_recorder_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

// The hidden file and the file inside the hidden folder both hold "find", so reaching either would
// raise the job's counters above {1, 1, 1}, which seen.txt alone accounts for; the unchanged
// .profile.txt shows the job did not rewrite it.
TEST(WalkPosix, SkipsHiddenFilesAndFolders) {
  TempTree tree;
  tree.MakeFolder(".config");
  tree.Write(".profile.txt", "find");
  tree.Write(".config/in.txt", "find");
  tree.Write("seen.txt", "find");
  EXPECT_EQ(WalkRecorder::SortedWalk(tree, "*.txt", true), (std::vector<std::string>{"seen.txt"}));
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "find", "x", true, true), (JobCounters{1, 1, 1}));
  EXPECT_EQ(tree.Read(".profile.txt"), "find");
}

TEST(WalkPosix, NeverHandsOnAPipe) {
  TempTree tree;
  // mkfifo makes a named pipe whose name matches "*.txt"; opening a pipe to read waits for a
  // writer, so only the regular file may reach the visitor or the job.
  ASSERT_EQ(mkfifo(tree.Path("pipe.txt").c_str(), 0600), 0);
  tree.Write("file.txt", "find");
  EXPECT_EQ(WalkRecorder::SortedWalk(tree, "*.txt", false), (std::vector<std::string>{"file.txt"}));
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "find", "x", true, false), (JobCounters{1, 1, 1}));
}

// On Linux a backslash is an ordinary byte in a name, so a root ending in one still gets "/"
// appended; the span's length counts the terminating NUL.
TEST(WalkPosix, OnlyTheSlashEndsARoot) {
  TempTree tree;
  tree.MakeFolder("back\\");
  tree.Write("back\\/in.txt", "x");
  WalkRecorder recorder;
  const std::string root = tree.Path("back\\");
  WalkTree({root.c_str(), root.size() + 1}, std::span<const char>("*.txt"), 0, WalkRecorder::Visit);
  ASSERT_EQ(recorder.visits.size(), 1u);
  EXPECT_EQ(recorder.visits[0].folder, root + "/");
}

}  // namespace
