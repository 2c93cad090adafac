// What only the Win32 backends do: hidden and system attributes, the archive
// attribute against empty filter sets, share modes between two handles,
// GetLastError codes, times against the platform's own conversion.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fs/dir_search.h"
#include "fs/dir_search_test_support.h"
#include "fs/file_access.h"
#include "fs/temp_tree_test_support.h"

namespace {

using Names = std::vector<std::string>;

// Each test gets its own TempTree through this fixture.
class Win32Fs : public ::testing::Test {
 protected:
  TempTree folder;

  // ASSERT_TRUE inside a helper returns only from the helper, so a failure is recorded but the
  // calling test goes on.
  void SetAttributes(const std::string& name, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesA((folder.Path(name)).c_str(), attributes));
  }
};

TEST_F(Win32Fs, HiddenAndSystemAreLeftOutByTheWalk) {
  folder.Write("hidden.txt", "h");
  folder.Write("system.txt", "s");
  folder.Write("both.txt", "b");
  folder.MakeFolder("hiddendir");
  folder.MakeFolder("systemdir");
  // Setting attributes replaces the whole set, so each file ends up with exactly the bits given.
  SetAttributes("hidden.txt", FILE_ATTRIBUTE_HIDDEN);
  SetAttributes("system.txt", FILE_ATTRIBUTE_SYSTEM);
  SetAttributes("both.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  SetAttributes("hiddendir", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
  SetAttributes("systemdir", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
  DirEntry entry;
  // With neither hidden nor system allowed, nothing is found, because every file and folder
  // carries one of them.
  EXPECT_FALSE(SearchFirst((folder.Path("*.*")).c_str(), kWalkMayHave, kRegularFile, entry));
  EXPECT_FALSE(SearchFirst((folder.Path("*")).c_str(), kWalkMayHave, kDirectory, entry));
  // Allowing hidden alone still leaves out both.txt, because its system bit is not in the allowed
  // set.
  EXPECT_EQ(ListNames(folder.Path("*.*"), kWalkMayHave | kHidden, kRegularFile),
            (Names{"hidden.txt"}));
  EXPECT_EQ(ListNames(folder.Path("*.*"), kWalkMayHave | kSystem, kRegularFile),
            (Names{"system.txt"}));
  // Each folder has only one of the two bits, so allowing both brings in both folders.
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave | kHidden | kSystem, kDirectory),
            (Names{"hiddendir", "systemdir"}));
  // A name search with every bit allowed and none required finds both.txt and shows all three bits
  // set.
  ASSERT_TRUE(SearchFirst((folder.Path("both.txt")).c_str(), 0xFFFFFFFF, 0, entry));
  EXPECT_EQ(entry.attributes & (kHidden | kSystem | kRegularFile),
            kHidden | kSystem | kRegularFile);
  SearchClose(entry);
}

// Needs a prefix that does not report dot names as hidden (ShowDotFiles).
TEST_F(Win32Fs, DotNamesThatAreNotHiddenAreDelivered) {
  // Nothing marks these dot names, so only a platform that reports dot names as hidden would keep
  // them out.
  folder.Write(".config", "c");
  folder.MakeFolder(".cache");
  EXPECT_EQ(ListNames(folder.Path("*.*"), kWalkMayHave, kRegularFile), (Names{".config"}));
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave, kDirectory), (Names{".cache"}));
}

TEST_F(Win32Fs, EmptySetsDeliverOnlyFilesWithoutAttributes) {
  folder.Write("archived.txt", "a");
  folder.Write("plain.txt", "p");
  SetAttributes("archived.txt", FILE_ATTRIBUTE_ARCHIVE);
  // FILE_ATTRIBUTE_NORMAL clears every other bit, so plain.txt ends up with none where the
  // platform honours it.
  SetAttributes("plain.txt", FILE_ATTRIBUTE_NORMAL);
  // Wine keeps reporting archive on every file; Windows clears it.
  const bool cleared =
      GetFileAttributesA((folder.Path("plain.txt")).c_str()) == FILE_ATTRIBUTE_NORMAL;
  // Empty sets admit plain.txt only when its archive bit was really cleared. archived.txt carries
  // archive and always stays out.
  EXPECT_EQ(ListNames(folder.Path("*"), 0, 0), cleared ? Names{"plain.txt"} : Names{});
  // The walk's sets allow archive, so both files come through.
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave, kRegularFile),
            (Names{"archived.txt", "plain.txt"}));
}

TEST_F(Win32Fs, ReadOnlyArchivedFileIsDeliveredByTheWalk) {
  folder.Write("ra.txt", "r");
  SetAttributes("ra.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  DirEntry entry;
  ASSERT_TRUE(SearchFirst((folder.Path("*.txt")).c_str(), kWalkMayHave, kRegularFile, entry));
  // The whole attribute set is compared: read-only and archive come through converted, and
  // kRegularFile is added for a file.
  EXPECT_EQ(entry.attributes, kReadOnly | kArchive | kRegularFile);
  SearchClose(entry);
}

// One row of the share table: the mode already held, the mode of the second open, and whether that
// open should succeed.
struct ShareCase {
  FileMode held;
  FileMode second;
  bool opens;
};

// Two records on one file: the second open must fit the first one's share
// mode, and the first one's access must fit the second one's share mode.
TEST_F(Win32Fs, ShareModesBetweenTwoHandles) {
  // Mode 1 held shares only reading, so a second open that asks for writing, as modes 3 and 6 do,
  // fails. Mode 4 held has read and write access, yet mode 0 gets in, because mode 0 shares
  // writing and mode 4 shares reading.
  const ShareCase cases[] = {
      {FileMode::ReadDenyNone, FileMode::ReadDenyNone, true},
      {FileMode::ReadDenyNone, FileMode::ReadWriteDenyNone, true},
      {FileMode::ReadDenyNone, FileMode::ReadDenyWrite, true},
      {FileMode::ReadDenyWrite, FileMode::ReadDenyNone, true},
      {FileMode::ReadDenyWrite, FileMode::ReadWriteDenyNone, false},
      {FileMode::ReadDenyWrite, FileMode::WriteDenyNone, false},
      {FileMode::ReadExclusive, FileMode::ReadDenyNone, false},
      {FileMode::ReadWriteDenyNone, FileMode::ReadDenyWrite, false},
      {FileMode::ReadWriteDenyWrite, FileMode::ReadDenyNone, true},
      {FileMode::ReadWriteExclusive, FileMode::ReadDenyNone, false},
      {FileMode::WriteDenyNone, FileMode::ReadDenyNone, true},
      {FileMode::WriteExclusive, FileMode::ReadDenyNone, false},
  };
  folder.Write("shared.txt", "abc");
  // The file is made once. Each round closes every handle it opened, so the next row starts with
  // nothing holding the file.
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.held)) + " then " +
                 std::to_string(static_cast<int>(c.second)));
    FileRecord first;
    FileOpen(first, (folder.Path("shared.txt")).c_str(), c.held);
    ASSERT_EQ(first.status, 0u);
    FileRecord second;
    FileOpen(second, (folder.Path("shared.txt")).c_str(), c.second);
    if (c.opens) {
      EXPECT_EQ(second.status, 0u);
      // Only a second open that succeeded has a handle to close.
      FileClose(second);
    } else {
      EXPECT_EQ(second.status, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
      EXPECT_EQ(second.handle, kInvalidFileHandle);
    }
    FileClose(first);
  }
}

// The engine reads a file in mode 0, closes it, then creates it anew: a
// create while anybody holds the file must fail without touching it, and a
// file being created is closed to everybody else.
TEST_F(Win32Fs, CreateIsKeptOutWhileTheFileIsOpenAndKeepsOthersOut) {
  folder.Write("busy.txt", "precious");
  FileRecord reader;
  FileOpen(reader, (folder.Path("busy.txt")).c_str(), FileMode::ReadDenyNone);
  ASSERT_EQ(reader.status, 0u);
  FileRecord writer;
  // Create shares nothing while the reader already holds read access, so the platform refuses the
  // create.
  FileCreate(writer, (folder.Path("busy.txt")).c_str());
  EXPECT_EQ(writer.status, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
  FileClose(reader);
  // The refused create left the contents intact.
  EXPECT_EQ(folder.Read("busy.txt"), "precious");

  FileCreate(writer, (folder.Path("busy.txt")).c_str());
  ASSERT_EQ(writer.status, 0u);
  // Now the creator holds the file with no sharing, so even a read that shares everything is
  // refused.
  FileOpen(reader, (folder.Path("busy.txt")).c_str(), FileMode::ReadDenyNone);
  EXPECT_EQ(reader.status, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
  FileClose(writer);
}

TEST_F(Win32Fs, StatusHoldsTheLastError) {
  FileRecord record;
  FileOpen(record, (folder.Path("missing.txt")).c_str(), FileMode::ReadDenyNone);
  EXPECT_EQ(record.status, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  // A missing folder in the path gives a different code from a missing final name.
  FileOpen(record, (folder.Path("missing\\x.txt")).c_str(), FileMode::ReadDenyNone);
  EXPECT_EQ(record.status, static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
  FileOpen(record, folder.Root().c_str(), FileMode::ReadDenyNone);
  // CreateFileA refuses to open a folder without backup semantics, and OpenFile asks only for
  // FILE_ATTRIBUTE_NORMAL.
  EXPECT_EQ(record.status, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(record.handle, kInvalidFileHandle);
}

TEST_F(Win32Fs, ADeviceIsNotADisk) {
  FileRecord record;
  // NUL is the null device, which GetFileType does not report as a disk.
  FileOpen(record, "NUL", FileMode::ReadWriteDenyNone);
  ASSERT_EQ(record.status, 0u);
  EXPECT_EQ(record.isDisk, 0);
  FileClose(record);
}

TEST_F(Win32Fs, TimesAsThePlatformConvertsThem) {
  folder.Write("t.txt", "t");
  // Fields in SYSTEMTIME order: year, month, day of week, day, hour, minute, second, milliseconds.
  SYSTEMTIME when{2021, 7, 4, 1, 12, 34, 56, 789};
  FILETIME stamp;
  ASSERT_TRUE(SystemTimeToFileTime(&when, &stamp));
  // Writing attributes is the only right needed to set the time. The two nullptr arguments leave
  // creation and access times alone, so only the last-write time changes.
  const HANDLE file = CreateFileA((folder.Path("t.txt")).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
  CloseHandle(file);

  DirEntry entry;
  ASSERT_TRUE(SearchFirst((folder.Path("t.txt")).c_str(), kWalkMayHave, kRegularFile, entry));
  SearchClose(entry);
  ExpectKnownInstant(entry.utcTime);

  // The expected local time comes from the same two platform calls Convert uses, so the check
  // holds in whatever zone the machine runs.
  FILETIME localStamp;
  SYSTEMTIME local;
  FileTimeToLocalFileTime(&stamp, &localStamp);
  FileTimeToSystemTime(&localStamp, &local);
  EXPECT_EQ(entry.localTime.day, local.wDay);
  EXPECT_EQ(entry.localTime.hour, local.wHour);
  EXPECT_EQ(entry.localTime.minute, local.wMinute);

  TIME_ZONE_INFORMATION zone{};
  const DWORD zoneId = GetTimeZoneInformation(&zone);
  const bool summer = zoneId == TIME_ZONE_ID_DAYLIGHT;
  // The test expects the bias to include DaylightBias only during summer time, and to be 0 when
  // the zone cannot be read.
  const LONG bias =
      zoneId == TIME_ZONE_ID_INVALID ? 0 : zone.Bias + (summer ? zone.DaylightBias : 0);
  // UTC and local times alike carry the zone as it was read during the search.
  for (const EntryTime* time : {&entry.utcTime, &entry.localTime}) {
    EXPECT_EQ(time->zoneBias, bias);
    EXPECT_EQ(time->summerTime, summer ? 1 : 0);
  }
}

}  // namespace
