/*
 * Tests the folder-of-files settings store through the public settings operations. Each test works
 * below the XDG_CONFIG_HOME in force after BeginThrowawayStore, saves, loads or reads single
 * values, then inspects folders and files with std::filesystem. The fixture sets a 022 umask for
 * every test and restores the previous one afterwards, so modes can be compared exactly. Tests
 * that change XDG_CONFIG_HOME or HOME rely on the store reading the environment again on every
 * operation. The unreadable-value test runs its load and save in a forked child, so that giving up
 * root and the store's memory of unreadable values stay out of this process.
 */
#include "settings/settings_store_posix.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Binary and read to the end, so the NUL that every stored text ends with is part of the result.
std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, std::string_view bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before the caller's next line.
  std::ofstream(file, std::ios::binary).write(bytes.data(), bytes.size());
}

// lstat reports a link's own mode, not its target's; only the permission and special bits are
// kept, so a private folder compares as 0700.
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
    // The store creates files with 0666 and folders with 0700, so under umask 022 a value file
    // comes out 0644 and folders stay 0700.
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

TEST_F(SettingsFolder, CreatedFoldersArePrivateAndFilesFollowTheUmask) {
  EXPECT_EQ(SaveSettings(Defaults()).error, 0);
  EXPECT_EQ(ModeOf(root_ / "Software"), 0700u);
  EXPECT_EQ(ModeOf(key_), 0700u);
  EXPECT_EQ(ModeOf(key_ / "find"), 0644u);

  // Removing the folders makes the next save create them again under umask 077: folders still
  // 0700, files 0666 & ~077 = 0600.
  fs::remove_all(root_ / "Software");
  umask(077);
  EXPECT_EQ(SaveSettings(Defaults()).error, 0);
  EXPECT_EQ(ModeOf(key_), 0700u);
  EXPECT_EQ(ModeOf(key_ / "mask"), 0600u);
}

// Every missing folder on the way is created private; the folders that were
// there keep their modes.
TEST_F(SettingsFolder, MissingParentsOfTheConfigFolderAreCreated) {
  // Modes other than 0700 set here show that folders already present are not changed by the store.
  fs::permissions(root_, static_cast<fs::perms>(0755));
  fs::create_directory(root_ / "kept");
  fs::permissions(root_ / "kept", static_cast<fs::perms>(0751));
  const fs::path config = root_ / "kept" / "missing" / "parent" / "config";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  Settings saved = Defaults();
  std::strcpy(saved.find, "stored");
  saved.acceptconditions = 1;

  // Three folders below kept are missing, then Software and vornalt below config; OpenUserPath and
  // OpenKeyFolder create each one.
  EXPECT_EQ(SaveSettings(saved).error, 0);
  EXPECT_EQ(ModeOf(root_), 0755u);
  EXPECT_EQ(ModeOf(root_ / "kept"), 0751u);
  for (const fs::path& made : {root_ / "kept" / "missing", root_ / "kept" / "missing" / "parent",
                               config, config / "Software", config / "Software" / "vornalt"}) {
    EXPECT_EQ(ModeOf(made), 0700u) << made;
  }
  Settings loaded = Defaults();
  LoadSettings(loaded);
  EXPECT_STREQ(loaded.find, "stored");
  EXPECT_EQ(loaded.acceptconditions, 1);
}

struct UnwritableCase {
  const char* label;
  const char* file;  // made a regular file, relative to the throwaway root
  const char* configHome;
};

// A save that cannot store its values says why, and names the folder.
TEST_F(SettingsFolder, SaveReportsWhyTheStoreCannotBeWritten) {
  // Both cases end in ENOTDIR: a path part that is a regular file cannot be opened as a folder
  // with O_DIRECTORY, whether it lies on the way to the config folder or is the key folder itself.
  const UnwritableCase cases[] = {
      {"config folder below a file", "file", "file/config"},
      {"key folder is a file", "config/Software/vornalt", "config"},
  };
  for (const UnwritableCase& c : cases) {
    fs::create_directories((root_ / c.file).parent_path());
    WriteFile(root_ / c.file, "");
    const fs::path config = root_ / c.configHome;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(SaveSettings(Defaults()).error, ENOTDIR) << c.label;
    // The reported path is built from the environment alone, so it names the folder even when it
    // cannot exist.
    EXPECT_EQ(SettingsFolderPath(kSettingsKeyPath), (config / "Software/vornalt").string())
        << c.label;
  }
}

TEST_F(SettingsFolder, SaveLeavesExactlyTheSevenValueFiles) {
  // Each value's temporary file is renamed over the value, so two saves must leave no dot-named
  // temporary file beside the seven.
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
  // An empty or relative XDG_CONFIG_HOME fails the leading '/' test and counts as unset; the load
  // still creates the key folder, since LoadSettings opens the key and OpenSettingsKey creates
  // missing folders.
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

// fstatat with AT_SYMLINK_NOFOLLOW sees a link, not a regular file, so the load reads nothing and
// the value is not marked unreadable; the save's rename then replaces the link itself and the file
// outside keeps its bytes.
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

// The key folder is opened with O_NOFOLLOW, so the load finds nothing and the save fails; outside
// still holding only its one file shows that no temporary file was created there either.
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
  // Each path has a part that is not a plain name: "..", ".", an empty part from a doubled or
  // leading backslash, or one containing a slash.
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
  // Names are checked before any file is opened: "../x" would otherwise reach Software/x, and dot
  // names are reserved for temporary files.
  for (const char* name : {"", ".", "..", "../x", "a/b", ".hidden"}) {
    EXPECT_FALSE(WriteStringValue("text", name)) << name;
    EXPECT_FALSE(ReadStringValue(field, name)) << name;
  }
  EXPECT_STREQ(field, "previous");
  EXPECT_EQ(FileText(root_ / "Software" / "x"), std::string("x\0", 2));
  EXPECT_TRUE(fs::is_empty(key_));
}

// A FIFO is not a regular file, so the query rejects it from fstatat before any open, which could
// otherwise block waiting for a writer.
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
  // Renaming the temporary file over a folder fails, and the temporary file is removed again,
  // which keeps the key folder down to this single entry.
  EXPECT_FALSE(WriteStringValue("new", "find"));
  char field[kTextCapacity] = "previous";
  EXPECT_FALSE(ReadStringValue(field, "find"));
  EXPECT_STREQ(field, "previous");
  EXPECT_EQ(FileText(key_ / "find" / "inner"), "data");
  EXPECT_EQ(std::distance(fs::directory_iterator(key_), fs::directory_iterator()), 1);
}

// A value that is stored but cannot be read keeps its field's default in a
// load, and the save after it leaves the stored value as it was; the other
// values, those missing among them, are saved.
struct UnreadableCase {
  const char* label;
  void (*plant)(const fs::path& value);
  bool needsOtherUser;  // readable to root, so the check runs as another user
};

// A file without permissions can still be read by root, so this case runs as another user.
const UnreadableCase kUnreadableCases[] = {
    {"file_without_permissions",
     [](const fs::path& value) {
       WriteFile(value, std::string_view("stored\0", 7));
       fs::permissions(value, fs::perms::none);
     },
     true},
    {"folder",
     [](const fs::path& value) {
       fs::create_directory(value);
       WriteFile(value / "inner", "stored");
     },
     false},
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
  *out << c.label;
}

// What the forked child found, as its exit code.
enum ChildResult { kChecked = 0, kLoadTookTheValue = 1, kSaveFailed = 2, kCannotDrop = 77 };

constexpr uid_t kNobody = 65534;

// Hands the whole throwaway store to another user and becomes that user, for
// whom a file without permissions is unreadable even where the test runs as
// root. False when this process may not change its user.
bool BecomeAnotherUser(const fs::path& root) {
  // A process that is not root already cannot read such a file. Ownership is handed over while
  // still root, since afterwards the throwaway folders could not be written; setgroups and setgid
  // must come before setuid gives up root.
  if (geteuid() != 0) return true;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  }
  return lchown(root.c_str(), kNobody, kNobody) == 0 && setgroups(0, nullptr) == 0 &&
         setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// Loads, changes every field and saves, as the program does.
ChildResult LoadChangeAndSave() {
  Settings settings = Defaults();
  LoadSettings(settings);
  // The defaults hold an empty find and a zero acceptconditions, so anything else means the load
  // took a stored value.
  if (settings.find[0] != '\0' || settings.acceptconditions != 0) return kLoadTookTheValue;
  std::strcpy(settings.find, "new");
  std::strcpy(settings.replace, "new");
  std::strcpy(settings.mask, "*.new");
  settings.acceptconditions = 1;
  return SaveSettings(settings).error == 0 ? kChecked : kSaveFailed;
}

class UnreadableValue : public SettingsFolder,
                        public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableValue, IsKeptBySave) {
  const UnreadableCase& c = GetParam();
  fs::create_directories(key_);
  // find and acceptconditions are stored but unreadable, mask is stored and readable, replace is
  // missing.
  for (const char* name : {"find", "acceptconditions"}) c.plant(key_ / name);
  WriteFile(key_ / "mask", std::string_view("*.old\0", 6));

  // In a child of its own, which may give up root and whose store remembers
  // the unreadable values only for itself.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The second check catches a user change that succeeded yet still leaves the planted file
    // readable.
    if (c.needsOtherUser && !BecomeAnotherUser(root_)) _exit(kCannotDrop);
    if (c.needsOtherUser && access((key_ / "find").c_str(), R_OK) == 0) _exit(kCannotDrop);
    _exit(LoadChangeAndSave());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotDrop) GTEST_SKIP() << "no user here cannot read the file";
  EXPECT_EQ(WEXITSTATUS(status), kChecked);

  for (const char* name : {"find", "acceptconditions"}) {
    if (fs::is_directory(key_ / name)) {
      EXPECT_EQ(FileText(key_ / name / "inner"), "stored") << name;
    } else {
      // The child left the file without permissions; owner read is given back so its bytes can be
      // compared.
      fs::permissions(key_ / name, fs::perms::owner_read);
      EXPECT_EQ(FileText(key_ / name), std::string_view("stored\0", 7)) << name;
    }
  }
  EXPECT_EQ(FileText(key_ / "mask"), std::string_view("*.new\0", 6));
  EXPECT_EQ(FileText(key_ / "replace"), std::string_view("new\0", 4)) << "a missing value is saved";
}

// The label names each instance, so a failing kind is visible in the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableValue, testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
