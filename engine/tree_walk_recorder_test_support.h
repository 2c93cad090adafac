// TreeWalkEvents that record what the careful walk delivers and reports, for
// tests, with hooks to act between the walk's steps.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/tree_walk.h"
#include "fs/temp_tree_test_support.h"

class TreeWalkRecorder : public TreeWalkEvents {
 public:
  struct Reported {
    std::string path;
    std::string reason;
  };

  void File(ListedFile file) override { files.push_back(std::move(file)); }
  void Problem(std::string_view path, std::string_view reason) override {
    problems.push_back({std::string(path), std::string(reason)});
  }
  bool Stopped() override;

  // The paths delivered and reported, relative to the tree's root, with '/'
  // between names, in the order the walk gave them.
  std::vector<std::string> Delivered(const TempTree& tree) const;
  std::vector<std::string> ProblemPaths(const TempTree& tree) const;

  std::vector<ListedFile> files;
  std::vector<Reported> problems;
  size_t stopsAsked = 0;
  // Runs at every Stopped(), that is before each file and each folder.
  std::function<void()> beforeEachStep;
  // Stopped() answers true once this many files were delivered.
  size_t stopAfterFiles = static_cast<size_t>(-1);
};

// Options with one mask, no exclusions and the system's path limit.
TreeWalkOptions WalkOptions(std::string mask, bool recursive, bool followLinks);

// Walks the tree's root (as TempTree::Root gives it) into recorder.
SystemError WalkInto(const TempTree& tree, const TreeWalkOptions& options,
                     TreeWalkRecorder& recorder);

// The same, sorted, for cases whose order the platform's listing decides.
std::vector<std::string> Sorted(std::vector<std::string> paths);

// A walk of a whole tree with masks and exclusions, and the files it must
// deliver (in any order).
struct FilterCase {
  const char* title;
  std::vector<std::string> masks;
  std::vector<std::string> excludes;
  std::vector<std::string> delivered;
};

// Walks the tree once for each case, recursively, and checks what it
// delivers; no problem may be reported.
void ExpectFilterCases(const TempTree& tree, std::span<const FilterCase> cases);
