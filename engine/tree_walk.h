// The careful folder walk of the command line and the Linux desktop program
// (the Windows program keeps WalkTree). Same order and rules as WalkTree: a
// folder's files that match the mask, then, when recursive, each subfolder
// whose name does not begin with "." and that is neither hidden nor system,
// depth first, in the order the platform lists them. Beyond WalkTree:
// - links (symbolic links; reparse points on Windows) inside the tree are not
//   visited unless followLinks; the root itself may be a link;
// - a folder is opened relative to its parent's open handle without
//   following links, so a folder swapped for a link after it was listed
//   cannot lead the walk outside the tree;
// - every file and every folder is delivered or entered at most once,
//   whatever the number of names that reach it (hard links, links with
//   followLinks): a loop ends at once;
// - every folder or file that cannot be listed, or whose path is over the
//   limit, is reported with the reason, never skipped silently;
// - paths are measured in full, from the root of the file system, whatever
//   form the root was given in, against the system's limit;
// - however deep the tree, the walk costs no stack per level and keeps only a
//   few dozen folders open: the nearest levels above the folder it is in, and
//   one in every few dozen above those, from which a folder released
//   meanwhile is opened again (and must still be the folder it was).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"
#include "fs/file_identity.h"
#include "fs/native_folder.h"
#include "fs/system_error.h"

struct TreeWalkOptions {
  // A file is delivered when its name matches any of these (wildcards * and ?,
  // '?' being one UTF-8 character).
  std::vector<std::string> masks{"*.*"};
  bool recursive = false;
  bool followLinks = false;
  // Files and folders whose name matches any of these are left out.
  std::vector<std::string> excludes;
  size_t pathLimit = kLongPathChars;
};

// One file the walk delivers. folder stays open as long as someone holds it,
// so the file can be opened relative to it on another thread later.
struct ListedFile {
  std::shared_ptr<const NativeFolder> folder;
  std::string name;    // the entry's name in folder
  std::string path;    // the root as given, then the names: for messages
  FileStamp stamp;     // identity, size and modification time as listed
  uint64_t order = 0;  // its place among the files delivered: 0, 1, 2, ...
};

class TreeWalkEvents {
 public:
  virtual ~TreeWalkEvents() = default;
  // Each file once, in walk order.
  virtual void File(ListedFile file) = 0;
  // A folder that cannot be listed or entered, or an entry whose path is over
  // the limit: named, with the system's reason (or our own words).
  virtual void Problem(std::string_view path, std::string_view reason) = 0;
  // Asked before each file and each folder (the root first): true stops the
  // walk there, and it is not asked again.
  virtual bool Stopped() = 0;
};

// The folder as every path the walk delivers begins with it: as given, and
// ending in the separator.
std::string PathsRoot(std::string_view root);

// Walks the folder root. Returns 0, or the error with which the root itself
// could not be opened or listed (nothing was delivered then). A root whose
// path is over the limit is reported as a problem, and nothing is delivered.
SystemError WalkTreeCarefully(std::string_view root, const TreeWalkOptions& options,
                              TreeWalkEvents& events);
