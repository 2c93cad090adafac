// The careful walk over real folders, on every platform: which files it
// delivers, in which order, with which paths, what it reports, and when it
// stops.
#include "engine/tree_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/types.h"
#include "engine/tree_walk_recorder_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

using Paths = std::vector<std::string>;

// Makes each file (and the folders on its way) with its own path as content;
// a name ending in '/' is an empty folder.
void Build(const TempTree& tree, const Paths& names) {
  for (const std::string& name : names) {
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) tree.MakeFolder(name.substr(0, slash));
    if (!name.ends_with('/')) tree.Write(name, name);
  }
}

struct WalkCase {
  const char* title;
  Paths tree;
  const char* mask;
  bool recursive;
  Paths delivered;  // sorted
};

TEST(TreeWalk, TableOfTrees) {
  const WalkCase cases[] = {
      {"the mask picks files in every folder, never folders",
       {"top.txt", "top.md", "docs/a.txt", "docs/notes.md", "more.md/b.txt"},
       "*.txt",
       true,
       {"docs/a.txt", "more.md/b.txt", "top.txt"}},
      {"without recursion only the root's files",
       {"top.txt", "docs/a.txt"},
       "*.txt",
       false,
       {"top.txt"}},
      {"folders whose names begin with a full stop are not entered",
       {".git/in.txt", "sub/.cache/in.txt", "sub/in.txt", "a.b/in.txt"},
       "*",
       true,
       {"a.b/in.txt", "sub/in.txt"}},
      {"wildcards as Windows reads them",
       {"a.txt", "b.TXT", "ab.txt", "c", "d.e.f"},
       "?.txt",
       false,
       {"a.txt", "b.TXT"}},
      {"*.* is every name", {"a.txt", "c", "d.e.f"}, "*.*", false, {"a.txt", "c", "d.e.f"}},
      {"*. is the names without a dot", {"a.txt", "c", "d.e.f"}, "*.", false, {"c"}},
      {"empty folders and folders without a match", {"e/", "f/x.md", "f/g/"}, "*.txt", true, {}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempTree tree;
    Build(tree, c.tree);
    TreeWalkRecorder recorder;
    ASSERT_EQ(WalkInto(tree, WalkOptions(c.mask, c.recursive, false), recorder), 0u);
    EXPECT_EQ(Sorted(recorder.Delivered(tree)), c.delivered);
    EXPECT_EQ(recorder.ProblemPaths(tree), Paths{});
    // Each file holds its relative path: the stamp carries its size.
    for (const ListedFile& file : recorder.files) {
      EXPECT_EQ(file.stamp.size, file.path.size() - tree.Root().size() - 1) << file.path;
    }
  }
}

// A file is delivered when any mask matches its name and no exclusion does;
// a folder whose name an exclusion matches is not entered.
TEST(TreeWalk, SeveralMasksAndExclusions) {
  TempTree tree;
  Build(tree, {"app.js", "app.min.js", "Makefile", "main.c", "main.h", "notes.md",
               "node_modules/lib.js", "src/node_modules/deep.js", "src/util.js", "build/out.js",
               "builds/keep.js", "x1.c", "x22.c"});
  const FilterCase cases[] = {
      {"any of several masks",
       {"*.c", "*.h", "Makefile"},
       {},
       {"Makefile", "main.c", "main.h", "x1.c", "x22.c"}},
      {"folders and files left out by name",
       {"*.js"},
       {"node_modules", "*.min.js", "build"},
       {"app.js", "builds/keep.js", "src/util.js"}},
      {"exclusions with wildcards, regardless of case",
       {"*.c", "*.js"},
       {"X?.C", "BUILD*", "*modules", "app.*"},
       {"main.c", "src/util.js", "x22.c"}},
      {"an exclusion of every name", {"*"}, {"*"}, {}},
      {"a mask repeated counts once", {"*.md", "*.md"}, {}, {"notes.md"}},
  };
  ExpectFilterCases(tree, cases);
}

TEST(TreeWalk, DeliversAFoldersFilesBeforeItsSubfoldersDepthFirst) {
  TempTree tree;
  Build(tree, {"r1.txt", "A/a1.txt", "r2.txt", "A/B/b1.txt", "A/B/C/c1.txt", "A/a2.txt", "D/d1.txt",
               "D/E/e1.txt", "F/f1.txt"});
  TreeWalkRecorder recorder;
  ASSERT_EQ(WalkInto(tree, WalkOptions("*.txt", true, false), recorder), 0u);
  const Paths seen = recorder.Delivered(tree);
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_EQ(Sorted({seen[0], seen[1]}), (Paths{"r1.txt", "r2.txt"}));
  // Every folder's subtree is delivered in one run, its own files first.
  for (const char* folder : {"A/", "A/B/", "D/"}) {
    size_t first = seen.size(), last = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].starts_with(folder)) first = std::min(first, i), last = i;
    }
    for (size_t i = first; i <= last; ++i) EXPECT_TRUE(seen[i].starts_with(folder)) << seen[i];
    EXPECT_EQ(seen[first].find('/', std::string(folder).size()), std::string::npos) << folder;
  }
}

TEST(TreeWalk, NamesEachFileFromTheRootAsGivenAndSharesTheFolder) {
  TempTree tree;
  Build(tree, {"sub/one.txt", "sub/two.txt"});
  for (const std::string& root : {tree.Root(), tree.Root() + kPathSeparator}) {
    TreeWalkRecorder recorder;
    ASSERT_EQ(WalkTreeCarefully(root, WalkOptions("*.txt", true, false), recorder), 0u);
    ASSERT_EQ(recorder.files.size(), 2u);
    for (const ListedFile& file : recorder.files) {
      EXPECT_EQ(file.path, tree.Path("sub/" + file.name));
      EXPECT_EQ(file.folder->Path() + file.name, file.path);
      EXPECT_EQ(file.stamp.size, 11u);
      // The folder stays open after the walk, for whoever holds the file.
      EntryFacts facts;
      FileStamp now;
      ASSERT_EQ(file.folder->Describe(file.name, false, facts, now), 0u);
      EXPECT_EQ(now, file.stamp);
    }
    EXPECT_EQ(recorder.files[0].folder, recorder.files[1].folder);
    EXPECT_NE(recorder.files[0].stamp.identity, recorder.files[1].stamp.identity);
  }
}

TEST(TreeWalk, ReturnsTheRootsErrorAndDeliversNothing) {
  TempTree tree;
  Build(tree, {"file.txt"});
  for (const std::string& root : {tree.Path("none"), tree.Path("file.txt")}) {
    TreeWalkRecorder recorder;
    EXPECT_NE(WalkTreeCarefully(root, WalkOptions("*", true, false), recorder), 0u) << root;
    EXPECT_TRUE(recorder.files.empty());
    EXPECT_TRUE(recorder.problems.empty());
  }
}

TEST(TreeWalk, AsksBeforeEachFileAndFolderAndStopsThere) {
  TempTree tree;
  Build(tree, {"a.txt", "b.txt", "c.txt", "sub/d.txt"});
  TreeWalkRecorder all;
  ASSERT_EQ(WalkInto(tree, WalkOptions("*.txt", true, false), all), 0u);
  EXPECT_EQ(all.files.size(), 4u);
  EXPECT_EQ(all.stopsAsked, 6u);  // the root, four files, one subfolder
  for (size_t after : {0u, 1u, 3u}) {
    TreeWalkRecorder recorder;
    recorder.stopAfterFiles = after;
    ASSERT_EQ(WalkInto(tree, WalkOptions("*.txt", true, false), recorder), 0u);
    EXPECT_EQ(recorder.files.size(), after);
  }
}

// Paths of exactly the limit pass; one character more is reported, for a
// file and for a folder (whose path ends in the separator), and a folder that
// is reported is not entered. The limit is the Windows program's here, so
// that plain paths reach it on every platform; paths count in full.
TEST(TreeWalk, ReportsEveryPathOverTheLimit) {
  TempTree tree;
  const size_t rootLength = FullFolderPath(tree.Root() + kPathSeparator).size();
  const auto name = [&](size_t pathLength, char c) {
    return std::string(pathLength - rootLength, c);
  };
  const std::string fits = name(kPathChars - 3, 'f');  // "fits/" is 258 characters
  const std::string over = name(kPathChars, 'o');      // "over/" is 261
  tree.MakeFolder(fits);
  std::filesystem::create_directory(std::filesystem::path(tree.Path(over)));
  const Paths files = {name(kPathChars, 'a'), name(kPathChars + 1, 'b'),
                       fits + "/c",           fits + "/dd",
                       fits + "/eee",         over + "/f"};
  for (const std::string& file : files) {
    std::ofstream(std::filesystem::path(tree.Path(file))) << "x";
  }
  TreeWalkRecorder recorder;
  TreeWalkOptions options = WalkOptions("*", true, false);
  options.pathLimit = kPathChars;
  ASSERT_EQ(WalkInto(tree, options, recorder), 0u);
  EXPECT_EQ(Sorted(recorder.Delivered(tree)), Sorted({files[0], files[2], files[3]}));
  EXPECT_EQ(Sorted(recorder.ProblemPaths(tree)), Sorted({files[1], files[4], over}));
  for (const TreeWalkRecorder::Reported& problem : recorder.problems) {
    EXPECT_EQ(problem.reason, "its path is longer than 260 characters");
  }
  // Windows cannot list the over-long folder to remove it: it goes by name.
  std::filesystem::remove(std::filesystem::path(tree.Path(files[5])));
  std::filesystem::remove(std::filesystem::path(tree.Path(over)));
}

}  // namespace
