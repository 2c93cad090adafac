/*
 * Gives each test a throwaway folder from TempTree with a tree/ folder for the files and an
 * owner-only journal/ folder beside it. Paths, writes and reads all go through InTree, so callers
 * pass paths relative to the tree. Snapshot walks the tree and records each file as its bytes plus
 * its modification time, so two snapshots differ if either of these changed.
 */
#include "app/desktop_tree_test_support.h"

#include <filesystem>

#include "journal/journal_limit.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFiles = "tree/";

// Prefixes a tree-relative path, so "plans/week.txt" becomes "tree/plans/week.txt" relative to the
// base folder.
std::string InTree(std::string_view relative) {
  return std::string(kFiles).append(relative);
}

}  // namespace

// The journal folder must be its owner's alone, or it is refused.
DesktopTree::DesktopTree() : root_(base_.Path("tree")) {
  base_.MakeFolder("tree");
  base_.MakeFolder("journal");
  // Replace clears every other permission bit, leaving read, write and search to the owner only.
  fs::permissions(base_.Path("journal"), fs::perms::owner_all, fs::perm_options::replace);
}

std::string DesktopTree::Path(std::string_view relative) const {
  return base_.Path(InTree(relative));
}

// Its folders are made as needed.
void DesktopTree::Write(std::string_view relative, std::string_view bytes) const {
  fs::create_directories(fs::path(Path(relative)).parent_path());
  base_.Write(InTree(relative), bytes);
}

std::string DesktopTree::Read(std::string_view relative) const {
  return base_.Read(InTree(relative));
}

std::map<std::string, std::string> DesktopTree::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), root_).string();
    files[relative] =
        Read(relative) + "@" + std::to_string(entry.last_write_time().time_since_epoch().count());
  }
  return files;
}

JournalPlace DesktopTree::Journal() const {
  return {base_.Path("journal") + "/", false, kDefaultJournalLimit};
}

JobOptions DesktopTree::Job(std::string find, std::string replace) const {
  JobOptions options;
  options.root = root_;
  options.find = std::move(find);
  options.replace = std::move(replace);
  options.recursive = true;
  return options;
}
