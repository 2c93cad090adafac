/*
 * Backs the test recorder: each Stopped() call is counted and runs the test's hook, then answers
 * from how many files were recorded; Delivered and ProblemPaths turn recorded paths into
 * tree-relative ones for comparison; WalkOptions and WalkInto build and start walks, and
 * ExpectFilterCases runs one recursive walk per filter case.
 */
#include "engine/tree_walk_recorder_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/types.h"

namespace {

// A path outside the tree's folder prefix is kept whole; separators become '/' so one expectation
// serves every platform.
std::string Relative(const TempTree& tree, const std::string& path) {
  const std::string prefix = tree.FolderPath("");
  std::string relative = path.starts_with(prefix) ? path.substr(prefix.size()) : path;
  std::replace(relative.begin(), relative.end(), kPathSeparator, '/');
  return relative;
}

}  // namespace

// The hook runs before the answer, so it acts even on the stopping step; with stopAfterFiles 0 the
// root's question already stops the walk.
bool TreeWalkRecorder::Stopped() {
  ++stopsAsked;
  if (beforeEachStep) beforeEachStep();
  return files.size() >= stopAfterFiles;
}

std::vector<std::string> TreeWalkRecorder::Delivered(const TempTree& tree) const {
  std::vector<std::string> paths;
  for (const ListedFile& file : files) paths.push_back(Relative(tree, file.path));
  return paths;
}

std::vector<std::string> TreeWalkRecorder::ProblemPaths(const TempTree& tree) const {
  std::vector<std::string> paths;
  for (const Reported& problem : problems) paths.push_back(Relative(tree, problem.path));
  return paths;
}

TreeWalkOptions WalkOptions(std::string mask, bool recursive, bool followLinks) {
  TreeWalkOptions options;
  options.masks = {std::move(mask)};
  options.recursive = recursive;
  options.followLinks = followLinks;
  return options;
}

SystemError WalkInto(const TempTree& tree, const TreeWalkOptions& options,
                     TreeWalkRecorder& recorder) {
  return WalkTreeCarefully(tree.Root(), options, recorder);
}

std::vector<std::string> Sorted(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

void ExpectFilterCases(const TempTree& tree, std::span<const FilterCase> cases) {
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.title);
    // The empty mask is only a placeholder, replaced by the case's masks just below.
    TreeWalkOptions options = WalkOptions("", true, false);
    options.masks = c.masks;
    options.excludes = c.excludes;
    TreeWalkRecorder recorder;
    ASSERT_EQ(WalkInto(tree, options, recorder), 0u);
    EXPECT_EQ(Sorted(recorder.Delivered(tree)), Sorted(c.delivered));
    EXPECT_EQ(recorder.ProblemPaths(tree), std::vector<std::string>{});
  }
}
