/*
 * Builds the same test tree with POSIX calls: mkdtemp makes a unique base folder under the system
 * temp directory, holding tree/ for the files and journal/ for the journal, and the destructor
 * removes it all. Path joins a relative name onto the root with a slash, and Write and Read both
 * use it; Write makes missing parent folders first. Snapshot keys each regular file by its path
 * relative to the root.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/desktop_tree_test_support.h"
#include "journal/journal_limit.h"

namespace fs = std::filesystem;

DesktopTree::DesktopTree() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer.
  std::string pattern = (fs::temp_directory_path() / "qm-desktop-XXXXXX").string();
  base_ = mkdtemp(pattern.data());
  root_ = base_ + "/tree";
  fs::create_directory(root_);
  fs::create_directory(base_ + "/journal");
  chmod((base_ + "/journal").c_str(), 0700);
}

DesktopTree::~DesktopTree() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  fs::remove_all(base_, ignored);
}

std::string DesktopTree::Path(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

void DesktopTree::Write(std::string_view relative, std::string_view bytes) const {
  const fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string DesktopTree::Read(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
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
  return {base_ + "/journal/", false, kDefaultJournalLimit};
}

JobOptions DesktopTree::Job(std::string find, std::string replace) const {
  JobOptions options;
  options.root = root_;
  options.find = std::move(find);
  options.replace = std::move(replace);
  options.recursive = true;
  return options;
}
