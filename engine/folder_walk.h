// The folder walk: a folder's files that match the mask, then, when asked,
// each subfolder in turn, depth first.
#pragma once

#include <cstdint>
#include <span>

#include "engine/path_text.h"
#include "engine/replace_job.h"
#include "fs/dir_search.h"

// Whether the walk enters a folder it listed: not one whose name begins with
// a full stop (.git, .cache), nor a reparse point (a junction or a symbolic
// link), which may lead back up the tree, so that the walk would not end, or
// to a folder the walk reaches under its own name too, whose files would
// then be replaced twice.
bool EntersFolder(const DirEntry& entry);

// Holds what stays the same for the whole tree; every level reads it.
class FolderWalker {
 public:
  FolderWalker(std::span<const char> mask, uint8_t subdir, FileVisitor visitor);

  // Visits the folder parentPath + name (name empty for the root, whose path
  // then already ends in the separator or is empty). parentPath is a copy, so
  // each level works on its own and the caller's path stays as it was.
  void WalkFolder(PathText parentPath, const char* name) const;

 private:
  void VisitFiles(const PathText& path) const;
  void VisitSubfolders(const PathText& path) const;

  PathText mask_;
  uint8_t subdir_;
  FileVisitor visitor_;
};
