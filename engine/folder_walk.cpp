#include "engine/folder_walk.h"

#include "common/text.h"
#include "fs/dir_search.h"

// Paths end in the platform's separator, and only that character counts as
// one: on Linux a root ending in a backslash gets a slash appended, as on
// Windows a root ending in a slash gets a backslash.

namespace {

constexpr char kSeparator[] = {kPathSeparator, '\0'};
constexpr char kEveryName[] = "*";

// Starts the search for path + names, unless that pattern would not fit
// whole: a cut pattern would search another folder. Out of line, so that the
// pattern's buffer is not part of every level's frame while the walk recurses
// (the Windows program has a stack of 256 KiB, and a tree may be 130 levels
// deep).
[[gnu::noinline]] bool StartSearch(const PathText& path, const char* names, size_t namesCapacity,
                                   AttributeSet mustHave, DirEntry& entry) {
  PathText pattern = path;
  if (!AppendWhole(pattern, names, namesCapacity)) return false;
  return SearchFirst(pattern.text, kWalkMayHave, mustHave, entry);
}

}  // namespace

bool EntersFolder(const DirEntry& entry) {
  return entry.name[0] != '.' && (entry.attributes & kReparsePoint) == 0;
}

FolderWalker::FolderWalker(std::span<const char> mask, uint8_t subdir, FileVisitor visitor)
    : mask_{}, subdir_(subdir), visitor_(visitor) {
  TextAssign(mask, mask_.text);
}

void FolderWalker::WalkFolder(PathText parentPath, const char* name) const {
  PathText& path = parentPath;
  if (name[0] != '\0') {
    if (!AppendWhole(path, name, kNameCapacity) || !AppendWhole(path, kSeparator, 2)) return;
  }
  VisitFiles(path);
  if (subdir_ == 0) return;
  VisitSubfolders(path);
}

void FolderWalker::VisitFiles(const PathText& path) const {
  DirEntry entry;
  if (!StartSearch(path, mask_.text, sizeof mask_.text, kRegularFile, entry)) return;
  do {
    visitor_(path.text, entry.name, entry.size);
  } while (SearchNext(entry));
  SearchClose(entry);
}

void FolderWalker::VisitSubfolders(const PathText& path) const {
  DirEntry entry;
  if (!StartSearch(path, kEveryName, sizeof kEveryName, kDirectory, entry)) return;
  do {
    if (EntersFolder(entry)) WalkFolder(path, entry.name);
  } while (SearchNext(entry));
  SearchClose(entry);
}

void WalkTree(std::span<const char> path, std::span<const char> mask, uint8_t subdir,
              FileVisitor visitor) {
  PathText root{};
  if (!AppendWhole(root, path.data(), path.size())) return;
  const size_t length = BoundedLength(root.text, kPathCapacity);
  if (length > 0 && root.text[length - 1] != kPathSeparator &&
      !AppendWhole(root, kSeparator, sizeof kSeparator)) {
    return;
  }
  FolderWalker(mask, subdir, visitor).WalkFolder(root, "");
}
