/*
 * Implements the test scratch folder with std::filesystem. The constructor claims a fresh,
 * randomly named folder under the temporary folder, every helper builds its path through Path, and
 * the destructor reopens permissions before deleting the whole tree. The fs helpers throw the
 * library's exceptions on failure, while the destructor passes an error_code it ignores so that
 * cleanup never throws.
 */
#include "fs/temp_tree_test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "common/types.h"

namespace fs = std::filesystem;

// Other users may enter the root, so that a test can run a program as one.
TempTree::TempTree() {
  std::random_device random;
  // create_directory returns false when the name is already taken, so the loop draws another
  // number until it makes a folder of its own.
  for (;;) {
    const fs::path candidate = fs::temp_directory_path() / ("qm-test-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      // The owner gets everything, and group and others may read and enter.
      fs::permissions(candidate, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
      root_ = candidate.string();
      return;
    }
  }
}

// Tests leave files read-only (which stops their removal on Windows) and
// folders closed to their owner: both are opened up first.
TempTree::~TempTree() {
  std::error_code ignored;
  // Folders that are not links get owner_all so that their contents can be listed and removed;
  // everything else gets owner_write. Nofollow changes a link itself, not its target.
  for (const auto& item : fs::recursive_directory_iterator(root_, ignored)) {
    const bool folder = item.is_directory(ignored) && !item.is_symlink(ignored);
    fs::permissions(item.path(), folder ? fs::perms::owner_all : fs::perms::owner_write,
                    fs::perm_options::add | fs::perm_options::nofollow, ignored);
  }
  fs::remove_all(root_, ignored);
}

std::string TempTree::Path(std::string_view relative) const {
  std::string path = root_ + kPathSeparator + std::string(relative);
  // Only the part after the root is rewritten, so Path("a/b") on Windows gives root + "\a\b" and
  // leaves the root's own characters untouched.
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(root_.size()), path.end(), '/',
               kPathSeparator);
  return path;
}

std::string TempTree::FolderPath(std::string_view relative) const {
  std::string path = Path(relative);
  // Path("") already ends in the separator, so FolderPath("") is the root plus exactly one
  // separator.
  if (path.back() != kPathSeparator) path += kPathSeparator;
  return path;
}

void TempTree::Write(std::string_view relative, std::string_view bytes) const {
  // Trunc replaces any earlier contents, and binary stops Windows from rewriting line breaks.
  std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempTree::Read(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint64_t TempTree::Size(std::string_view relative) const {
  return fs::file_size(Path(relative));
}

void TempTree::MakeFolder(std::string_view relative) const {
  fs::create_directories(Path(relative));
}

bool TempTree::Exists(std::string_view relative) const {
  return fs::exists(Path(relative));
}

void TempTree::AgeFile(std::string_view relative) const {
  fs::last_write_time(Path(relative), fs::file_time_type::clock::now() - std::chrono::hours(24));
}

fs::file_time_type TempTree::Modified(std::string_view relative) const {
  return fs::last_write_time(Path(relative));
}
