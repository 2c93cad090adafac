// The careful walk on Windows: attributes decide what is hidden, and a folder
// link (a reparse point) is entered only when links are followed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/tree_walk.h"
#include "engine/tree_walk_recorder_test_support.h"
#include "engine/wine_link_test_support_win32.h"
#include "fs/temp_tree_test_support.h"

namespace {

using Paths = std::vector<std::string>;

TEST(TreeWalkWin32, SkipsHiddenAndSystemButNotFullStops) {
  TempTree tree;
  for (const char* folder : {"hidden", "system", "plain"}) tree.MakeFolder(folder);
  for (const char* file : {"hidden.txt", "system.txt", ".profile.txt", "hidden/in.txt",
                           "system/in.txt", "plain/in.txt"}) {
    tree.Write(file, "x");
  }
  ASSERT_TRUE(SetFileAttributesA(tree.Path("hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA(tree.Path("system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesA(tree.Path("hidden").c_str(),
                                 FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA(tree.Path("system").c_str(),
                                 FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM));
  TreeWalkRecorder recorder;
  ASSERT_EQ(WalkInto(tree, WalkOptions("*.txt", true, false), recorder), 0u);
  EXPECT_EQ(Sorted(recorder.Delivered(tree)), (Paths{".profile.txt", "plain/in.txt"}));
}

// A link to a sibling folder and one to the folder above: not entered unless
// followed, and when followed every file still comes once and the loop ends.
TEST(TreeWalkWin32, EntersFolderLinksOnlyWhenFollowedAndOnce) {
  TempTree tree;
  tree.MakeFolder("a");
  tree.MakeFolder("b");
  tree.Write("a/in.txt", "x");
  tree.Write("b/in.txt", "x");
  UnixLinks links;
  if (!links.Make(tree.Path("a"), "../b", "tob") || !links.Make(tree.Path("a"), "..", "up")) {
    GTEST_SKIP() << "no Unix ln -s here";
  }
  for (bool followLinks : {false, true}) {
    TreeWalkRecorder recorder;
    ASSERT_EQ(WalkInto(tree, WalkOptions("*.txt", true, followLinks), recorder), 0u);
    const Paths delivered = Sorted(recorder.Delivered(tree));
    ASSERT_EQ(delivered.size(), 2u) << testing::PrintToString(delivered);
    EXPECT_NE(recorder.files[0].stamp.identity, recorder.files[1].stamp.identity);
    if (!followLinks) {
      EXPECT_EQ(delivered, (Paths{"a/in.txt", "b/in.txt"}));
    }
    EXPECT_EQ(recorder.ProblemPaths(tree), Paths{});
  }
}

}  // namespace
