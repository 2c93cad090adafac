// What only the POSIX backends do: dot names as hidden, FIFOs as system,
// symbolic links, permissions and owners across a create, no share modes,
// errno values, times from a known instant.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "fs/dir_search.h"
#include "fs/dir_search_test_support.h"
#include "fs/file_access.h"
#include "fs/temp_tree_test_support.h"

namespace {

using Names = std::vector<std::string>;

// Each test gets its own TempTree through this fixture.
class PosixFs : public ::testing::Test {
 protected:
  TempTree folder;
};

TEST_F(PosixFs, DotNamesAreHidden) {
  folder.Write(".profile", "p");
  folder.MakeFolder(".git");
  folder.Write("seen", "s");
  // Without kHidden, both dot names stay out: seen is the only regular file, and the .git folder
  // vanishes from the folder listing.
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave, kRegularFile), (Names{"seen"}));
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave, kDirectory), Names{});
  // Adding kHidden to the set that may be present lets the dot file through.
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave | kHidden, kRegularFile),
            (Names{".profile", "seen"}));
  DirEntry entry;
  // A search for the name itself, with hidden allowed, finds the folder and reports both its
  // hidden and directory bits.
  ASSERT_TRUE(
      SearchFirst((folder.Path(".git")).c_str(), kWalkMayHave | kHidden, kDirectory, entry));
  EXPECT_EQ(entry.attributes & (kHidden | kDirectory), kHidden | kDirectory);
  SearchClose(entry);
}

// A FIFO is system, so the walk never lists it and never opens it; listing
// it does not open it either, so the search cannot block.
TEST_F(PosixFs, FifoIsSystemAndNeverDeliveredAsAFile) {
  ASSERT_EQ(mkfifo((folder.Path("pipe")).c_str(), 0600), 0);
  DirEntry entry;
  // Without kSystem, neither the file search nor the folder search turns up the FIFO.
  EXPECT_FALSE(SearchFirst((folder.Path("*")).c_str(), kWalkMayHave, kRegularFile, entry));
  EXPECT_FALSE(SearchFirst((folder.Path("*")).c_str(), kWalkMayHave, kDirectory, entry));
  // With kSystem allowed, the FIFO is delivered and carries kRegularFile as well, which meets the
  // mustHave set.
  ASSERT_TRUE(SearchFirst((folder.Path("*")).c_str(), kWalkMayHave | kSystem, kRegularFile, entry));
  EXPECT_STREQ(entry.name, "pipe");
  EXPECT_EQ(entry.attributes & (kSystem | kRegularFile), kSystem | kRegularFile);
  SearchClose(entry);
}

// A socket, and a device reached through a link, are system as well.
TEST_F(PosixFs, SocketsAndDevicesAreSystem) {
  // Binding the socket below leaves a socket node in the folder under that path.
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = folder.Path("socket");
  // sun_path has a fixed size, so a longer temporary path could not be bound and the test stops
  // instead.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  // copy writes no terminator; the zero-initialised address supplies it.
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The link points at a character device, and since links are followed, the entry describes the
  // device.
  ASSERT_EQ(symlink("/dev/null", (folder.Path("null")).c_str()), 0);
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave, kRegularFile), Names{});
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave | kSystem, kRegularFile),
            (Names{"null", "socket"}));
  DirEntry entry;
  // Every bit may be present and none must be, so the entry is admitted whatever its attributes,
  // and only the system and device bits are checked.
  ASSERT_TRUE(SearchFirst((folder.Path("null")).c_str(), 0xFFFFFFFF, 0, entry));
  EXPECT_EQ(entry.attributes & (kSystem | kDevice), kSystem | kDevice);
  SearchClose(entry);
  close(listener);
}

TEST_F(PosixFs, PipesAndDevicesOpenAtOnceAndAreNoDisks) {
  ASSERT_EQ(mkfifo((folder.Path("pipe")).c_str(), 0600), 0);
  FileRecord record;
  // No writer holds the pipe. Status 0 shows the open returned instead of waiting for one.
  FileOpen(record, (folder.Path("pipe")).c_str(), FileMode::ReadDenyNone);
  ASSERT_EQ(record.status, 0u);
  // Neither a FIFO nor the character device /dev/null is a regular file or block device, so isDisk
  // is 0 for both.
  EXPECT_EQ(record.isDisk, 0);
  FileClose(record);
  EXPECT_EQ(record.status, 0u);
  FileOpen(record, "/dev/null", FileMode::ReadWriteDenyNone);
  ASSERT_EQ(record.status, 0u);
  EXPECT_EQ(record.isDisk, 0);
  FileClose(record);
}

// Links are followed: the entry describes the target. A dangling link has
// nothing to describe and is left out.
TEST_F(PosixFs, SymbolicLinksAreFollowedAndDanglingOnesLeftOut) {
  folder.Write("target.txt", "12345");
  folder.MakeFolder("realdir");
  // Relative targets resolve inside the folder. dangling.txt points at nothing and loop points at
  // itself, so neither can be described.
  ASSERT_EQ(symlink("target.txt", (folder.Path("link.txt")).c_str()), 0);
  ASSERT_EQ(symlink("realdir", (folder.Path("linkdir")).c_str()), 0);
  ASSERT_EQ(symlink("gone.txt", (folder.Path("dangling.txt")).c_str()), 0);
  ASSERT_EQ(symlink("loop", (folder.Path("loop")).c_str()), 0);
  // link.txt counts as a regular file because its target is one; likewise linkdir counts as a
  // folder.
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave, kRegularFile),
            (Names{"link.txt", "target.txt"}));
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave, kDirectory), (Names{"linkdir", "realdir"}));
  // Even with every attribute allowed and none required, the dangling link and the self-loop stay
  // out.
  EXPECT_EQ(ListNames(folder.Path("*"), 0xFFFFFFFF, 0),
            (Names{"link.txt", "linkdir", "realdir", "target.txt"}));
  DirEntry entry;
  ASSERT_TRUE(SearchFirst((folder.Path("link.txt")).c_str(), kWalkMayHave, kRegularFile, entry));
  // The size is the target's 5 bytes, not the length of the link itself.
  EXPECT_EQ(entry.size, 5u);
  SearchClose(entry);
}

// Sets the process-wide umask for a scope and puts the previous one back on destruction, so later
// tests are unaffected.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(umask(mask)) {}
  ~Umask() { umask(previous_); }

 private:
  mode_t previous_;
};

mode_t Permissions(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type. A failed stat
  // leaves the zeroed info, giving 0.
  return info.st_mode & 07777;
}

TEST_F(PosixFs, CreateAppliesTheUmaskToANewFile) {
  const Umask mask(027);
  FileRecord record;
  FileCreate(record, (folder.Path("new")).c_str());
  FileClose(record);
  // 0666 with 027 masked off: 0666 & ~027 = 0640.
  EXPECT_EQ(Permissions(folder.Path("new")), 0640u);
}

TEST_F(PosixFs, CreateKeepsPermissionsAndOwnerOfAnExistingFile) {
  folder.Write("kept", "old contents");
  ASSERT_EQ(chmod((folder.Path("kept")).c_str(), 0604), 0);
  // Only root may hand a file to another owner, so the owner half of the test runs only then.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((folder.Path("kept")).c_str(), 4321, 4322), 0);
  }
  FileRecord record;
  FileCreate(record, (folder.Path("kept")).c_str());
  ASSERT_EQ(record.status, 0u);
  FileWrite(record, "new", 3);
  FileClose(record);
  EXPECT_EQ(folder.Read("kept"), "new");
  // 0604 survives, so the create emptied the same file rather than replacing it with a new one.
  EXPECT_EQ(Permissions(folder.Path("kept")), 0604u);
  if (root) {
    struct stat info {};
    stat((folder.Path("kept")).c_str(), &info);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }
}

// No share modes on POSIX: an exclusive record does not keep a second one out.
TEST_F(PosixFs, ShareModesAreNotEnforced) {
  folder.Write("shared", "abc");
  FileRecord first;
  FileOpen(first, (folder.Path("shared")).c_str(), FileMode::ReadWriteExclusive);
  ASSERT_EQ(first.status, 0u);
  FileRecord second;
  FileOpen(second, (folder.Path("shared")).c_str(), FileMode::ReadDenyNone);
  // The second open succeeds although the first asked for exclusive access.
  EXPECT_EQ(second.status, 0u);
  FileClose(second);
  FileClose(first);
}

TEST_F(PosixFs, StatusHoldsErrno) {
  FileRecord record;
  FileOpen(record, (folder.Path("missing")).c_str(), FileMode::ReadDenyNone);
  EXPECT_EQ(record.status, static_cast<uint32_t>(ENOENT));
  // Opening the folder for reading gets past the platform, then FinishOpen refuses it with EISDIR
  // and closes the descriptor.
  FileOpen(record, folder.Root().c_str(), FileMode::ReadDenyNone);
  EXPECT_EQ(record.status, static_cast<uint32_t>(EISDIR));
  EXPECT_EQ(record.handle, kInvalidFileHandle);
  // Create asks for read and write, which the platform itself refuses on a folder.
  FileCreate(record, folder.Root().c_str());
  EXPECT_EQ(record.status, static_cast<uint32_t>(EISDIR));
  // The failed create left no descriptor in the record, so close reports EBADF.
  FileClose(record);
  EXPECT_EQ(record.status, static_cast<uint32_t>(EBADF));
}

TEST_F(PosixFs, ReadOnlyFileCannotBeCreatedAnewByOthers) {
  // Root bypasses permission bits, so the create would succeed and the check would prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  folder.Write("ro", "keep");
  ASSERT_EQ(chmod((folder.Path("ro")).c_str(), 0444), 0);
  FileRecord record;
  FileCreate(record, (folder.Path("ro")).c_str());
  // The open fails before O_TRUNC can act, so the contents survive.
  EXPECT_EQ(record.status, static_cast<uint32_t>(EACCES));
  EXPECT_EQ(folder.Read("ro"), "keep");
}

// Sets TZ for a scope and afterwards restores the previous value, or removes TZ if there was none.
// tzset makes the C library take up each change at once.
class Zone {
 public:
  explicit Zone(const char* rule) {
    const char* previous = std::getenv("TZ");
    // setenv below may invalidate getenv's pointer, so the value is copied first.
    if (previous != nullptr) previous_ = previous;
    hadZone_ = previous != nullptr;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~Zone() {
    if (hadZone_) {
      setenv("TZ", previous_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string previous_;
  bool hadZone_ = false;
};

TEST_F(PosixFs, TimesOfAKnownInstant) {
  folder.Write("t", "t");
  // 2021-07-01 12:34:56.789 UTC
  const timespec written[2] = {{1625142896, 789000000}, {1625142896, 789000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder.Path("t")).c_str(), written, 0), 0);
  const Zone zone("QMT-3");  // three hours east of UTC, no daylight saving
  DirEntry entry;
  ASSERT_TRUE(SearchFirst((folder.Path("t")).c_str(), kWalkMayHave, kRegularFile, entry));
  SearchClose(entry);
  const EntryTime& utc = entry.utcTime;
  ExpectKnownInstant(utc);
  // The bias is in minutes, negative east of UTC, so three hours east gives -180.
  EXPECT_EQ(utc.zoneBias, -180);
  EXPECT_EQ(utc.summerTime, 0);
  // 12:34 UTC plus three hours is 15:34 local; the minute is unchanged.
  EXPECT_EQ(entry.localTime.hour, 15u);
  EXPECT_EQ(entry.localTime.minute, 34u);
  EXPECT_EQ(entry.localTime.zoneBias, -180);
}

}  // namespace
