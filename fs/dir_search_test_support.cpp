#include "fs/dir_search_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "common/types.h"

namespace fs = std::filesystem;

TestFolder::TestFolder() {
  std::random_device random;
  for (;;) {
    const fs::path candidate = fs::temp_directory_path() / ("qm-fs-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  // Read-only members would stop the removal on Windows.
  for (const auto& item : fs::recursive_directory_iterator(path_, ignored)) {
    fs::permissions(item.path(), fs::perms::owner_write,
                    fs::perm_options::add | fs::perm_options::nofollow, ignored);
  }
  fs::remove_all(path_, ignored);
}

std::string TestFolder::operator/(const std::string& name) const {
  return path_ + kPathSeparator + name;
}

void TestFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TestFolder::Read(const std::string& name) const {
  std::ifstream in(*this / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint64_t TestFolder::Size(const std::string& name) const {
  return fs::file_size(*this / name);
}

bool TestFolder::Exists(const std::string& name) const {
  return fs::exists(*this / name);
}

void TestFolder::MakeFolder(const std::string& name) const {
  fs::create_directory(*this / name);
}

std::vector<std::string> ListNames(const std::string& pattern, AttributeSet mayHave,
                                   AttributeSet mustHave) {
  std::vector<std::string> names;
  DirEntry entry;
  if (!SearchFirst(pattern.c_str(), mayHave, mustHave, entry)) return names;
  do {
    names.emplace_back(entry.name);
  } while (SearchNext(entry));
  SearchClose(entry);
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectKnownInstant(const EntryTime& utc) {
  EXPECT_EQ(utc.year, 2021u);
  EXPECT_EQ(utc.month, 7u);
  EXPECT_EQ(utc.day, 1u);
  EXPECT_EQ(utc.hour, 12u);
  EXPECT_EQ(utc.minute, 34u);
  EXPECT_EQ(utc.second, 56u);
  EXPECT_EQ(utc.millisecond, 789u);
}
