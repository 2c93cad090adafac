#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/startup.h"
#include "settings/settings_store.h"
#include "settings/settings_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), bytes.size());
}

mode_t ModeOf(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

Settings Defaults() {
  Settings settings;
  SetDefaultSettings(settings);
  return settings;
}

class SettingsFolder : public testing::Test {
 protected:
  void SetUp() override {
    BeginThrowawayStore();
    root_ = std::getenv("XDG_CONFIG_HOME");
    key_ = root_ / "Software" / "vornalt";
    savedUmask_ = umask(022);
  }
  void TearDown() override {
    umask(savedUmask_);
    EndThrowawayStore();
  }

  fs::path root_;
  fs::path key_;
  mode_t savedUmask_ = 0;
};

TEST_F(SettingsFolder, FoldersAndFilesFollowTheUmask) {
  SaveSettings(Defaults());
  EXPECT_EQ(ModeOf(root_ / "Software"), 0755u);
  EXPECT_EQ(ModeOf(key_), 0755u);
  EXPECT_EQ(ModeOf(key_ / "find"), 0644u);

  fs::remove_all(root_ / "Software");
  umask(077);
  SaveSettings(Defaults());
  EXPECT_EQ(ModeOf(key_), 0700u);
  EXPECT_EQ(ModeOf(key_ / "mask"), 0600u);
}

TEST_F(SettingsFolder, SaveLeavesExactlyTheSevenValueFiles) {
  SaveSettings(Defaults());
  SaveSettings(Defaults());
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(key_)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"find", "replace", "path", "mask", "subdir",
                                          "casesensitive", "acceptconditions"}));
}

// Without XDG_CONFIG_HOME, or with a relative one (which does not count),
// the store lives in $HOME/.config, made private when missing.
TEST_F(SettingsFolder, WithoutAnAbsoluteConfigHomeTheStoreLivesInHomeConfig) {
  const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  const fs::path home = root_ / "home";
  fs::create_directory(home);
  setenv("HOME", home.c_str(), 1);
  for (const char* config : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    fs::remove_all(home / ".config");
    if (config == nullptr) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", config, 1);
    }
    Settings settings = Defaults();
    LoadSettings(settings);
    EXPECT_TRUE(fs::is_directory(home / ".config" / "Software" / "vornalt")) << config;
    EXPECT_EQ(ModeOf(home / ".config"), 0700u);
  }
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(SettingsFolder, LinkedValueIsReplacedNotFollowed) {
  const fs::path outside = root_ / "outside";
  WriteFile(outside, std::string_view("precious\0", 9));
  fs::create_directories(key_);
  fs::create_symlink(outside, key_ / "find");

  Settings settings = Defaults();
  LoadSettings(settings);
  EXPECT_STREQ(settings.find, "");
  std::strcpy(settings.find, "new");
  SaveSettings(settings);

  EXPECT_EQ(FileText(outside), std::string("precious\0", 9));
  EXPECT_FALSE(fs::is_symlink(key_ / "find"));
  EXPECT_EQ(FileText(key_ / "find"), std::string("new\0", 4));
}

TEST_F(SettingsFolder, LinkedKeyFolderIsRefused) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  WriteFile(outside / "find", std::string_view("outside\0", 8));
  fs::create_directories(root_ / "Software");
  fs::create_directory_symlink(outside, key_);

  EXPECT_FALSE(OpenSettingsKey(kSettingsKeyPath));
  Settings settings = Defaults();
  LoadSettings(settings);
  EXPECT_STREQ(settings.find, "");
  std::strcpy(settings.find, "new");
  SaveSettings(settings);
  EXPECT_EQ(FileText(outside / "find"), std::string("outside\0", 8));
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST_F(SettingsFolder, KeyPathCannotClimbOutOfTheUsersFolder) {
  for (const char* path : {"Software\\..\\..\\escape", "..", "Software\\\\vornalt", "\\Software",
                           "Software\\a/b", "Software\\."}) {
    EXPECT_FALSE(OpenSettingsKey(path)) << path;
  }
  EXPECT_FALSE(fs::exists(root_.parent_path() / "escape"));
}

TEST_F(SettingsFolder, ValueNamesMeanOneFileOfTheKeysFolder) {
  ASSERT_TRUE(OpenSettingsKey(kSettingsKeyPath));
  WriteFile(root_ / "Software" / "x", std::string_view("x\0", 2));
  char field[kPathCapacity] = "previous";
  for (const char* name : {"", ".", "..", "../x", "a/b", ".hidden"}) {
    EXPECT_FALSE(WriteStringValue("text", name)) << name;
    EXPECT_FALSE(ReadStringValue(field, name)) << name;
  }
  EXPECT_STREQ(field, "previous");
  EXPECT_EQ(FileText(root_ / "Software" / "x"), std::string("x\0", 2));
  EXPECT_TRUE(fs::is_empty(key_));
}

TEST_F(SettingsFolder, PipeUnderAValueNameIsNotOpened) {
  fs::create_directories(key_);
  ASSERT_EQ(mkfifo((key_ / "path").c_str(), 0600), 0);
  ASSERT_TRUE(OpenSettingsKey(kSettingsKeyPath));
  char field[kPathCapacity] = "previous";
  EXPECT_FALSE(ReadStringValue(field, "path"));
  EXPECT_STREQ(field, "previous");
}

TEST_F(SettingsFolder, FolderUnderAValueNameIsLeftAlone) {
  fs::create_directories(key_ / "find");
  WriteFile(key_ / "find" / "inner", "data");
  ASSERT_TRUE(OpenSettingsKey(kSettingsKeyPath));
  EXPECT_FALSE(WriteStringValue("new", "find"));
  char field[kTextCapacity] = "previous";
  EXPECT_FALSE(ReadStringValue(field, "find"));
  EXPECT_STREQ(field, "previous");
  EXPECT_EQ(FileText(key_ / "find" / "inner"), "data");
  EXPECT_EQ(std::distance(fs::directory_iterator(key_), fs::directory_iterator()), 1);
}

}  // namespace
