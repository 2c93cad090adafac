#include "fs/temp_tree_test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>

#include "engine/replace_job.h"

namespace fs = std::filesystem;

TempTree::TempTree() {
  std::random_device random;
  for (;;) {
    const fs::path candidate =
        fs::temp_directory_path() / ("qm-engine-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      root_ = candidate.string();
      return;
    }
  }
}

TempTree::~TempTree() {
  std::error_code ignored;
  for (const auto& item : fs::recursive_directory_iterator(root_, ignored)) {
    fs::permissions(item.path(), fs::perms::owner_write,
                    fs::perm_options::add | fs::perm_options::nofollow, ignored);
  }
  fs::remove_all(root_, ignored);
}

std::string TempTree::Path(std::string_view relative) const {
  std::string path = root_ + kPathSeparator + std::string(relative);
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(root_.size()), path.end(), '/',
               kPathSeparator);
  return path;
}

std::string TempTree::FolderPath(std::string_view relative) const {
  std::string path = Path(relative);
  if (path.back() != kPathSeparator) path += kPathSeparator;
  return path;
}

void TempTree::Write(std::string_view relative, std::string_view bytes) const {
  std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempTree::Read(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

namespace {

template <size_t kCapacity>
struct TextBuffer {
  char text[kCapacity] = {};
  explicit TextBuffer(std::string_view s) {
    std::copy_n(s.data(), std::min(s.size(), kCapacity), text);
  }
};

}  // namespace

JobCounters RunJob(const std::string& root, std::string_view mask, std::string_view find,
                   std::string_view replace, bool caseSensitive, bool subdir) {
  const TextBuffer<kPathCapacity> pathText(root);
  const TextBuffer<kPathCapacity> maskText(mask);
  const TextBuffer<kTextCapacity> findText(find);
  const TextBuffer<kTextCapacity> replaceText(replace);
  JobCounters counters{99, 99, 99};
  RunReplaceJob(pathText.text, maskText.text, findText.text, replaceText.text,
                caseSensitive ? 1 : 0, subdir ? 1 : 0, counters.filesFound, counters.filesChanged,
                counters.replacements);
  return counters;
}

void PrintTo(const JobCounters& c, std::ostream* os) {
  *os << "{found " << c.filesFound << ", changed " << c.filesChanged << ", replacements "
      << c.replacements << "}";
}
