// A FileVisitor that records what the walk hands it, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fs/temp_tree_test_support.h"

class WalkRecorder {
 public:
  struct Seen {
    std::string folder;
    std::string name;
    uint32_t size;
  };

  // Records into this recorder while it lives; one at a time.
  WalkRecorder();
  ~WalkRecorder();

  static void Visit(const char* folderPath, const char* fileName, uint32_t size);

  // The files visited, relative to the tree's root with '/' between names,
  // in the order visited, or sorted.
  static std::vector<std::string> Walk(const TempTree& tree, std::string_view mask, bool subdir);
  static std::vector<std::string> SortedWalk(const TempTree& tree, std::string_view mask,
                                             bool subdir);

  std::vector<Seen> visits;
};

// Each folder's files together, before anything below it, and every folder's
// subtree in one piece: the order of a depth-first, pre-order walk.
bool IsDepthFirstPreOrder(const std::vector<std::string>& relativePaths);
