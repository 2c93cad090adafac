// The careful walk over real links, hard links, pipes and unreadable folders
// on POSIX.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/tree_walk.h"
#include "engine/tree_walk_recorder_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

using Paths = std::vector<std::string>;

void Link(const TempTree& tree, const std::string& target, const std::string& relative) {
  ASSERT_EQ(symlink(target.c_str(), tree.Path(relative).c_str()), 0) << relative;
}

// The contents of the delivered files, sorted: every file holds its own word.
Paths Contents(const TempTree& tree, const TreeWalkRecorder& recorder) {
  Paths contents;
  for (const std::string& relative : recorder.Delivered(tree)) {
    contents.push_back(tree.Read(relative));
  }
  return Sorted(contents);
}

// Links to a file, to folders inside and outside the tree, to "." and "..",
// and one leading nowhere: without followLinks none is visited; with it each
// file is delivered once whatever the number of names leading to it, and the
// loops end.
TEST(TreeWalkPosix, LinksAreVisitedOnlyWhenFollowedAndEachFileOnce) {
  TempTree outside;
  outside.Write("out.txt", "out");
  TempTree tree;
  tree.MakeFolder("realdir");
  tree.MakeFolder("sibling");
  tree.Write("real.txt", "real");
  tree.Write("realdir/in.txt", "in");
  tree.Write("sibling/s.txt", "s");
  Link(tree, "real.txt", "tofile");
  Link(tree, "realdir", "todir");
  Link(tree, "../sibling", "realdir/tosibling");
  Link(tree, ".", "self");
  Link(tree, "..", "realdir/up");
  Link(tree, "nowhere", "dangling");
  Link(tree, outside.Root(), "outside");
  Link(tree, outside.Path("out.txt"), "outfile");
  const struct {
    bool followLinks;
    Paths contents;
  } cases[] = {
      {false, {"in", "real", "s"}},
      {true, {"in", "out", "real", "s"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.followLinks ? "followed" : "not followed");
    TreeWalkRecorder recorder;
    ASSERT_EQ(WalkInto(tree, {"*", true, c.followLinks}, recorder), 0u);
    EXPECT_EQ(Contents(tree, recorder), c.contents)
        << testing::PrintToString(recorder.Delivered(tree));
    EXPECT_EQ(recorder.ProblemPaths(tree), Paths{});
  }
}

TEST(TreeWalkPosix, DeliversAHardLinkedFileUnderItsFirstNameOnly) {
  TempTree tree;
  tree.MakeFolder("sub");
  tree.Write("a.txt", "a");
  ASSERT_EQ(link(tree.Path("a.txt").c_str(), tree.Path("sub/b.txt").c_str()), 0);
  for (bool followLinks : {false, true}) {
    TreeWalkRecorder recorder;
    ASSERT_EQ(WalkInto(tree, {"*.txt", true, followLinks}, recorder), 0u);
    EXPECT_EQ(recorder.Delivered(tree), Paths{"a.txt"});
  }
}

TEST(TreeWalkPosix, NeverDeliversHiddenNamesOrPipes) {
  TempTree tree;
  tree.Write(".profile.txt", "x");
  tree.Write("seen.txt", "x");
  ASSERT_EQ(mkfifo(tree.Path("pipe.txt").c_str(), 0600), 0);
  Link(tree, "pipe.txt", "topipe.txt");
  for (bool followLinks : {false, true}) {
    TreeWalkRecorder recorder;
    ASSERT_EQ(WalkInto(tree, {"*.txt", true, followLinks}, recorder), 0u);
    EXPECT_EQ(recorder.Delivered(tree), Paths{"seen.txt"});
  }
}

TEST(TreeWalkPosix, FollowsARootThatIsALink) {
  TempTree tree;
  tree.MakeFolder("real");
  tree.Write("real/in.txt", "x");
  Link(tree, "real", "root");
  TreeWalkRecorder recorder;
  ASSERT_EQ(WalkTreeCarefully(tree.Path("root"), {"*", true, false}, recorder), 0u);
  ASSERT_EQ(recorder.files.size(), 1u);
  EXPECT_EQ(recorder.files[0].path, tree.Path("root/in.txt"));
}

// A folder swapped for a link to somewhere else after its parent was listed,
// just before the walk enters it, is not entered: it is reported.
TEST(TreeWalkPosix, DoesNotFollowAFolderSwappedForALinkAfterTheListing) {
  TempTree outside;
  outside.Write("secret.txt", "secret");
  for (bool followLinks : {false, true}) {
    TempTree tree;
    tree.MakeFolder("sub");
    tree.Write("a.txt", "a");
    tree.Write("sub/in.txt", "in");
    TreeWalkRecorder recorder;
    bool swapped = false;
    recorder.beforeEachStep = [&] {
      if (swapped || recorder.files.empty()) return;  // the root's listing is taken by then
      ASSERT_EQ(rename(tree.Path("sub").c_str(), tree.Path("moved").c_str()), 0);
      ASSERT_EQ(symlink(outside.Root().c_str(), tree.Path("sub").c_str()), 0);
      swapped = true;
    };
    ASSERT_EQ(WalkInto(tree, {"*", true, followLinks}, recorder), 0u);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(recorder.Delivered(tree), Paths{"a.txt"});
    EXPECT_EQ(recorder.ProblemPaths(tree), Paths{"sub"});
  }
}

// What an unprivileged walk of a tree with an unreadable folder gives: 0 when
// the folder is reported and the rest delivered, and the unreadable root
// returns its error.
int WalkUnreadable(const TempTree& tree) {
  TreeWalkRecorder recorder;
  if (WalkInto(tree, {"*", true, false}, recorder) != 0) return 1;
  if (recorder.Delivered(tree) != Paths{"open/in.txt"}) return 2;
  if (recorder.ProblemPaths(tree) != Paths{"locked"}) return 3;
  if (recorder.problems[0].reason != "Permission denied") return 4;
  TreeWalkRecorder atRoot;
  if (WalkTreeCarefully(tree.Path("locked"), {"*", true, false}, atRoot) != EACCES) return 5;
  return atRoot.files.empty() && atRoot.problems.empty() ? 0 : 6;
}

constexpr int kCannotDropPrivileges = 77;
constexpr uid_t kNobody = 65534;

// Run as root, the walk would read the folder anyway: a child without
// privileges walks it.
int WalkUnreadableUnprivileged(const TempTree& tree) {
  if (geteuid() != 0) return WalkUnreadable(tree);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(kCannotDropPrivileges);
    _exit(WalkUnreadable(tree));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(TreeWalkPosix, ReportsAFolderThatCannotBeRead) {
  TempTree tree;
  tree.MakeFolder("locked");
  tree.MakeFolder("open");
  tree.Write("locked/in.txt", "x");
  tree.Write("open/in.txt", "x");
  ASSERT_EQ(chmod(tree.Path("locked").c_str(), 0), 0);
  const int outcome = WalkUnreadableUnprivileged(tree);
  chmod(tree.Path("locked").c_str(), 0755);  // so that the tree can be removed
  if (outcome == kCannotDropPrivileges) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(outcome, 0);
}

}  // namespace
