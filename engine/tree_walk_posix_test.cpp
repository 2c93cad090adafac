// The careful walk over real links, hard links, pipes and unreadable folders
// on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "common/types.h"
#include "engine/tree_walk.h"
#include "engine/tree_walk_recorder_test_support.h"
#include "fs/native_folder.h"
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
    ASSERT_EQ(WalkInto(tree, WalkOptions("*", true, c.followLinks), recorder), 0u);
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
    ASSERT_EQ(WalkInto(tree, WalkOptions("*.txt", true, followLinks), recorder), 0u);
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
    ASSERT_EQ(WalkInto(tree, WalkOptions("*.txt", true, followLinks), recorder), 0u);
    EXPECT_EQ(recorder.Delivered(tree), Paths{"seen.txt"});
  }
}

TEST(TreeWalkPosix, FollowsARootThatIsALink) {
  TempTree tree;
  tree.MakeFolder("real");
  tree.Write("real/in.txt", "x");
  Link(tree, "real", "root");
  TreeWalkRecorder recorder;
  ASSERT_EQ(WalkTreeCarefully(tree.Path("root"), WalkOptions("*", true, false), recorder), 0u);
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
    ASSERT_EQ(WalkInto(tree, WalkOptions("*", true, followLinks), recorder), 0u);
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
  if (WalkInto(tree, WalkOptions("*", true, false), recorder) != 0) return 1;
  if (recorder.Delivered(tree) != Paths{"open/in.txt"}) return 2;
  if (recorder.ProblemPaths(tree) != Paths{"locked"}) return 3;
  if (recorder.problems[0].reason != "Permission denied") return 4;
  TreeWalkRecorder atRoot;
  if (WalkTreeCarefully(tree.Path("locked"), WalkOptions("*", true, false), atRoot) != EACCES)
    return 5;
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

// --- Masks, exclusions and UTF-8 names ------------------------------------------

// '?' is one UTF-8 character; exclusions leave out files and folders;
// hidden names stay out whatever the masks say.
TEST(TreeWalkPosix, MasksAndExclusionsOnUtf8Names) {
  TempTree tree;
  for (const char* name :
       {"r\xC3\xA9sum\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
        "\xE6\x97\xA5\xE6\x9C\xAC.txt", "abc.txt", "x\xFFy.txt", ".env", "caf\xC3\xA9/menu.txt",
        "caf\xC3\xA9/.hidden.txt", "node_modules/m.txt"}) {
    const std::string relative = name;
    const size_t slash = relative.rfind('/');
    if (slash != std::string::npos) tree.MakeFolder(relative.substr(0, slash));
    tree.Write(relative, "x");
  }
  const FilterCase cases[] = {
      {"three characters",
       {"???.txt"},
       {},
       {"abc.txt", "x\xFFy.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"}},
      {"any of several masks",
       {"r?sum?.txt", "??.txt"},
       {},
       {"r\xC3\xA9sum\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"}},
      {"hidden names stay out",
       {".*", "*.txt"},
       {"???.txt", "??.txt", "r*", "node_modules"},
       {"caf\xC3\xA9/menu.txt"}},
      {"a folder excluded by a UTF-8 pattern", {"*"}, {"caf?", "*.txt"}, {}},
      {"exclusions by name, not by path",
       {"*.txt"},
       {"caf\xC3\xA9/menu.txt", "M.TXT"},
       {"abc.txt", "caf\xC3\xA9/menu.txt", "r\xC3\xA9sum\xC3\xA9.txt", "x\xFFy.txt",
        "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"}},
  };
  ExpectFilterCases(tree, cases);
}

// --- Deep trees -----------------------------------------------------------------

// The names in the folder at path, in the order the system lists them.
Paths Listed(const std::string& path) {
  Paths names;
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return names;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(folder);
  return names;
}

// Every descriptor the process holds open.
size_t OpenDescriptors() {
  return Listed("/proc/self/fd").size() - 1;  // the listing's own
}

// rm works folder by folder, so it removes trees deeper than any path.
void RemoveTree(const std::string& root) {
  ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
}

// Records paths only: a ListedFile held would hold its folder open.
class PathRecorder : public TreeWalkEvents {
 public:
  explicit PathRecorder(const TempTree& tree) : prefix_(tree.FolderPath("")) {}
  void File(ListedFile file) override { delivered.push_back(file.path.substr(prefix_.size())); }
  void Problem(std::string_view path, std::string_view reason) override {
    problems.push_back(std::string(path.substr(prefix_.size())) + ": " + std::string(reason));
  }
  bool Stopped() override {
    if (beforeEachStep) beforeEachStep();
    return false;
  }
  Paths delivered;
  Paths problems;
  std::function<void()> beforeEachStep;

 private:
  std::string prefix_;
};

// A chain of folders named d, depth deep; each level holds f.txt and side
// folders of its own, s<level>-<n>, holding g.txt (so that the chain's folder
// is listed before or after them, as the names fall).
void BuildChain(const TempTree& tree, int depth, int sides = 1) {
  std::string relative;
  for (int level = 0; level < depth; ++level) {
    for (int n = 0; n < sides; ++n) {
      const std::string side = relative + "s" + std::to_string(level) + "-" + std::to_string(n);
      ASSERT_EQ(mkdir(tree.Path(side).c_str(), 0755), 0) << level;
      tree.Write(side + "/g.txt", "g");
    }
    tree.Write(relative + "f.txt", "f");
    relative += "d/";
    ASSERT_EQ(mkdir(tree.Path(relative).c_str(), 0755), 0) << level;
  }
  tree.Write(relative + "f.txt", "f");
}

// The walk's order written out: a folder's files, then each subfolder's, in
// the order the system lists them.
void ChainOrder(const TempTree& tree, const std::string& relative, Paths& order) {
  order.push_back(relative + "f.txt");
  for (const std::string& name : Listed(tree.Path(relative))) {
    if (name == "d") ChainOrder(tree, relative + "d/", order);
    if (name[0] == 's') order.push_back(relative + name + "/g.txt");
  }
}

TEST(TreeWalkPosix, WalksATree2000FoldersDeepInOrderWithFewFoldersOpen) {
  TempTree tree;
  BuildChain(tree, 2000);
  Paths expected;
  ChainOrder(tree, "", expected);
  ASSERT_EQ(expected.size(), 4001u);

  PathRecorder timed(tree);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(WalkTreeCarefully(tree.Root(), WalkOptions("*.txt", true, false), timed), 0u);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(timed.delivered, expected);
  EXPECT_EQ(timed.problems, Paths{});
  std::cout << "[ MEASURED ] 2000 levels, 4001 files walked in " << took.count() << " ms\n";

  const size_t atStart = OpenDescriptors();
  size_t most = atStart;
  PathRecorder counted(tree);
  counted.beforeEachStep = [&] { most = std::max(most, OpenDescriptors()); };
  ASSERT_EQ(WalkTreeCarefully(tree.Root(), WalkOptions("*.txt", true, false), counted), 0u);
  EXPECT_EQ(counted.delivered, expected);
  EXPECT_LE(most - atStart, 120u) << "folders held open at once";
  std::cout << "[ MEASURED ] at most " << most - atStart << " folders open at once\n";
}

// A folder released on the way down and replaced meanwhile by another of the
// same name is not opened again as if nothing happened: it is reported, and
// nothing more of it is entered.
TEST(TreeWalkPosix, AFolderReplacedWhileReleasedIsReportedNotEntered) {
  TempTree tree;
  BuildChain(tree, 40, 4);
  // Level 3 is released once the walk is 36 levels deep; it is entered again
  // only for a side folder listed after the chain's, at level 3 or below.
  bool needed = false;
  for (std::string relative = "d/d/d/"; relative.size() < 16; relative += "d/") {
    const Paths names = Listed(tree.Path(relative));
    needed = needed || std::find(names.begin(), names.end(), "d") != names.end() - 1;
  }
  if (!needed) GTEST_SKIP() << "every side folder is listed before the chain's here";
  PathRecorder recorder(tree);
  bool swapped = false;
  recorder.beforeEachStep = [&] {
    if (swapped || recorder.delivered.empty() || recorder.delivered.back().size() < 80) return;
    ASSERT_EQ(rename(tree.Path("d/d/d").c_str(), tree.Path("moved").c_str()), 0);
    ASSERT_EQ(mkdir(tree.Path("d/d/d").c_str(), 0755), 0);
    tree.Write("d/d/d/new.txt", "n");
    swapped = true;
  };
  ASSERT_EQ(WalkTreeCarefully(tree.Root(), WalkOptions("*.txt", true, false), recorder), 0u);
  EXPECT_TRUE(swapped);
  EXPECT_EQ(recorder.problems, Paths{"d/d/d: replaced by another folder during the job"});
  for (const std::string& path : recorder.delivered) EXPECT_NE(path, "d/d/d/new.txt");
}

// Makes the folder name in the open folder at, and opens it.
int MakeFolderAt(int at, const std::string& name) {
  EXPECT_EQ(mkdirat(at, name.c_str(), 0755), 0) << name.size();
  return openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void MakeFileAt(int at, const std::string& name) {
  const int file = openat(at, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  EXPECT_GE(file, 0) << name.size();
  close(file);
}

// Paths count in full from "/", whatever form the root was given in: a file
// whose path is the limit exactly is delivered, one byte more is reported,
// and a folder whose path with its separator is over is reported and not
// entered. The same through a short link to a folder deep in the tree.
TEST(TreeWalkPosix, TakesPathsUpToTheSystemsLimitMeasuredInFull) {
  TempTree tree;
  const size_t full = FullFolderPath(tree.Root() + "/").size();
  int folder = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string relative;  // the deepest folder's, ending in '/'
  while (kLongPathChars - full - relative.size() > 406) {
    const std::string name(200, 'n');
    const int inner = MakeFolderAt(folder, name);
    close(folder);
    folder = inner;
    relative += name + "/";
  }
  // 150 bytes left for what the deepest folder holds.
  const std::string edge(kLongPathChars - full - relative.size() - 151, 'e');
  const int deepest = MakeFolderAt(folder, edge);
  close(folder);
  relative += edge + "/";
  ASSERT_EQ(full + relative.size() + 150, kLongPathChars);
  MakeFileAt(deepest, std::string(150, 'a'));
  MakeFileAt(deepest, std::string(151, 'b'));
  for (const std::string& name : {std::string(149, 'c'), std::string(150, 'g')}) {
    const int inner = MakeFolderAt(deepest, name);
    MakeFileAt(inner, "y");
    close(inner);
  }
  close(deepest);
  const std::string first = relative.substr(0, relative.find('/'));
  ASSERT_EQ(symlink(tree.Path(first).c_str(), tree.Path("short").c_str()), 0);

  const std::string reason = ": its path is longer than 4096 characters";
  for (const std::string& root : {std::string(), std::string("short")}) {
    SCOPED_TRACE(root.empty() ? "the root" : "a link");
    const std::string base = root.empty() ? relative : root + relative.substr(first.size());
    PathRecorder recorder(tree);
    ASSERT_EQ(WalkTreeCarefully(tree.Path(root), WalkOptions("*", true, false), recorder), 0u);
    EXPECT_EQ(recorder.delivered, Paths{base + std::string(150, 'a')});
    EXPECT_EQ(Sorted(recorder.problems), Sorted({base + std::string(151, 'b') + reason,
                                                 base + std::string(149, 'c') + "/y" + reason,
                                                 base + std::string(150, 'g') + reason}));
  }
  RemoveTree(tree.Root());
}

}  // namespace
