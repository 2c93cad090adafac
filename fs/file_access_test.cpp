/*
 * Exercises the file access layer the same way on every platform, in the folder that the TempTree
 * fixture member gives each test. It covers open and create outcomes, which transfers each
 * FileMode permits, the order of the mode and size checks, short reads and atEnd, truncation on
 * create, failures that leave the record usable, and the cut of long names. Each test drives a
 * FileRecord through FileOpen or FileCreate, then FileRead or FileWrite, then FileClose, and
 * checks status, count, atEnd and isDisk after each call.
 */
#include "fs/file_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/types.h"
#include "fs/dir_search_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

// Written into count before a call. A transfer that never reached the platform keeps this value,
// and one that did overwrites it.
constexpr uint32_t kUntouched = 0xC0FFEE;

class FileAccess : public ::testing::Test {
 protected:
  TempTree folder;
};

TEST_F(FileAccess, OpenOfAMissingFileFailsAndCreatesNothing) {
  FileRecord record;
  // Set beforehand so the test shows that the open clears atEnd even when it fails.
  record.atEnd = 1;
  FileOpen(record, (folder.Path("missing.txt")).c_str(), FileMode::ReadDenyNone);
  EXPECT_NE(record.status, 0u);
  EXPECT_EQ(record.handle, kInvalidFileHandle);
  EXPECT_EQ(record.atEnd, 0);
  EXPECT_EQ(record.isDisk, 1);  // set before the platform call
  EXPECT_FALSE(folder.Exists("missing.txt"));
}

TEST_F(FileAccess, EachModeGrantsItsTransfers) {
  // Walks all eight modes. The file is rewritten to abcdef each round, so every round starts from
  // the same contents.
  for (uint8_t value = 0; value <= 7; ++value) {
    const FileMode mode = static_cast<FileMode>(value);
    SCOPED_TRACE(static_cast<int>(value));
    folder.Write("m.txt", "abcdef");
    FileRecord record;
    FileOpen(record, (folder.Path("m.txt")).c_str(), mode);
    ASSERT_EQ(record.status, 0u);
    EXPECT_EQ(record.mode, mode);
    EXPECT_EQ(record.isDisk, 1);
    char buffer[3] = {};
    record.count = kUntouched;
    // A 3-byte read from offset 0 moves the position. The following write lands at offset 3 in
    // read-write modes, and at offset 0 in write-only modes, where the read was refused.
    FileRead(record, buffer, 3);
    if (value <= 5) {
      EXPECT_EQ(record.status, 0u);
      EXPECT_EQ(record.count, 3u);
      EXPECT_EQ(std::string(buffer, 3), "abc");
    } else {
      EXPECT_EQ(record.status, kModeViolation);
      EXPECT_EQ(record.count, kUntouched);
    }
    record.count = kUntouched;
    FileWrite(record, "XY", 2);
    if (value >= 3) {
      EXPECT_EQ(record.status, 0u);
      EXPECT_EQ(record.count, 2u);
    } else {
      EXPECT_EQ(record.status, kModeViolation);
      EXPECT_EQ(record.count, kUntouched);
    }
    FileClose(record);
    EXPECT_EQ(record.status, 0u);
    EXPECT_EQ(record.handle, kInvalidFileHandle);
    // Modes 0 to 2 only read, so the file stays abcdef. Modes 3 to 5 read abc first, so XY lands
    // at offsets 3 and 4, giving abcXYf. Modes 6 and 7 cannot read, so XY lands at offset 0,
    // giving XYcdef.
    const char* expected[] = {"abcdef", "abcdef", "abcdef", "abcXYf",
                              "abcXYf", "abcXYf", "XYcdef", "XYcdef"};
    EXPECT_EQ(folder.Read("m.txt"), expected[value]);
  }
}

// The mode check comes before the size check and before the platform: on a
// record that holds no file, only a permitted transfer of 0 bytes succeeds.
TEST_F(FileAccess, ModeCheckComesFirstAndZeroSizeMakesNoCall) {
  FileRecord record;
  record.mode = FileMode::ReadDenyNone;
  record.count = kUntouched;
  // The default record holds no file, yet a permitted read of 0 bytes reports success with count
  // 0, so no platform call was made.
  FileRead(record, nullptr, 0);
  EXPECT_EQ(record.status, 0u);
  EXPECT_EQ(record.count, 0u);
  record.count = kUntouched;
  // Mode 0 forbids writes, and the refusal leaves count as it was even though size is 0.
  FileWrite(record, nullptr, 0);
  EXPECT_EQ(record.status, kModeViolation);
  EXPECT_EQ(record.count, kUntouched);

  record.mode = FileMode::WriteExclusive;
  FileWrite(record, nullptr, 0);
  EXPECT_EQ(record.status, 0u);
  EXPECT_EQ(record.count, 0u);
  FileRead(record, nullptr, 0);
  EXPECT_EQ(record.status, kModeViolation);

  char byte;
  record.mode = FileMode::ReadWriteDenyNone;
  FileRead(record, &byte, 1);  // now the platform is asked, and refuses
  EXPECT_NE(record.status, 0u);
  // A real platform error, not the layer's own mode refusal, shows the call went through.
  EXPECT_NE(record.status, kModeViolation);
}

TEST_F(FileAccess, ShortReadSetsAtEndAndAReadAtTheEndDeliversNothing) {
  folder.Write("short.txt", "0123456789");
  FileRecord record;
  FileOpen(record, (folder.Path("short.txt")).c_str(), FileMode::ReadDenyNone);
  char buffer[100];
  FileRead(record, buffer, 4);
  EXPECT_EQ(record.count, 4u);
  EXPECT_EQ(record.atEnd, 0);
  // Reading exactly the 6 bytes left is not fewer than asked, so atEnd stays 0 until a later read
  // comes up short.
  FileRead(record, buffer, 6);  // exactly the rest
  EXPECT_EQ(record.count, 6u);
  EXPECT_EQ(record.atEnd, 0);
  // At the end a read of 100 delivers 0 bytes. Status stays 0, and atEnd is set because 0 < 100.
  FileRead(record, buffer, sizeof buffer);
  EXPECT_EQ(record.status, 0u);
  EXPECT_EQ(record.count, 0u);
  EXPECT_EQ(record.atEnd, 1);
  FileClose(record);

  FileOpen(record, (folder.Path("short.txt")).c_str(), FileMode::ReadDenyNone);
  EXPECT_EQ(record.atEnd, 0);  // cleared by the open
  FileRead(record, buffer, sizeof buffer);
  EXPECT_EQ(record.status, 0u);
  // Asking 100 when 10 remain is a short read on the very first call, so atEnd is set together
  // with the data.
  EXPECT_EQ(record.count, 10u);
  EXPECT_EQ(record.atEnd, 1);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  FileClose(record);
}

TEST_F(FileAccess, CreateTruncatesBeforeAnyWrite) {
  folder.Write("big.txt", std::string(1000, 'x'));
  FileRecord record;
  FileCreate(record, (folder.Path("big.txt")).c_str());
  ASSERT_EQ(record.status, 0u);
  EXPECT_EQ(record.mode, FileMode::ReadWriteExclusive);
  // The create path passes true to BeginOpen, and atEnd is already 1 before any read.
  EXPECT_EQ(record.atEnd, 1);
  EXPECT_EQ(record.isDisk, 1);
  // Size 0 right after the create shows the 1000 bytes are gone before the first write, not merely
  // overwritten.
  EXPECT_EQ(folder.Size("big.txt"), 0u);
  FileWrite(record, "0123456789", 10);
  EXPECT_EQ(record.count, 10u);
  // Writes follow the current position: 10 then 20 bytes give a 30-byte file.
  FileWrite(record, "abcdefghijklmnopqrst", 20);
  EXPECT_EQ(record.count, 20u);
  FileClose(record);
  EXPECT_EQ(record.status, 0u);
  EXPECT_EQ(folder.Read("big.txt"), "0123456789abcdefghijklmnopqrst");
}

TEST_F(FileAccess, CreateMakesANewFile) {
  FileRecord record;
  FileCreate(record, (folder.Path("new.txt")).c_str());
  ASSERT_EQ(record.status, 0u);
  char byte;
  FileRead(record, &byte, 1);  // a new file has nothing to read
  // Reading an empty file gives count 0 with status 0, a short read rather than an error.
  EXPECT_EQ(record.status, 0u);
  EXPECT_EQ(record.count, 0u);
  FileClose(record);
  EXPECT_TRUE(folder.Exists("new.txt"));
  EXPECT_EQ(folder.Size("new.txt"), 0u);
}

TEST_F(FileAccess, CreateInAMissingFolderFails) {
  FileRecord record;
  // The folder nowhere is never made, so the platform cannot place the file.
  FileCreate(record, (folder.Path("nowhere") + kPathSeparator + "new.txt").c_str());
  EXPECT_NE(record.status, 0u);
  EXPECT_EQ(record.handle, kInvalidFileHandle);
}

// A record whose mode was changed behind the layer's back lets the platform
// refuse the transfer for real.
TEST_F(FileAccess, FailedReadThenSuccessfulCloseLeavesStatusZero) {
  folder.Write("w.txt", "data");
  FileRecord record;
  FileOpen(record, (folder.Path("w.txt")).c_str(), FileMode::WriteDenyNone);
  ASSERT_EQ(record.status, 0u);
  // Mode 3 passes the layer's read check, so the read reaches a handle opened for writing only,
  // and the platform refuses it.
  record.mode = FileMode::ReadWriteDenyNone;
  char buffer[4];
  record.count = kUntouched;
  FileRead(record, buffer, 4);
  EXPECT_NE(record.status, 0u);
  // The failed transfer still writes 0 over kUntouched, unlike a mode refusal.
  EXPECT_EQ(record.count, 0u);
  FileClose(record);
  // Close sets status afresh, so the earlier failure does not linger.
  EXPECT_EQ(record.status, 0u);
  EXPECT_EQ(record.handle, kInvalidFileHandle);
}

TEST_F(FileAccess, FailedWriteChangesNothing) {
  folder.Write("r.txt", "data");
  FileRecord record;
  FileOpen(record, (folder.Path("r.txt")).c_str(), FileMode::ReadDenyNone);
  // The same trick the other way: the layer lets the write through, and the read-only handle
  // refuses it.
  record.mode = FileMode::ReadWriteDenyNone;
  record.count = kUntouched;
  FileWrite(record, "XXXX", 4);
  EXPECT_NE(record.status, 0u);
  EXPECT_EQ(record.count, 0u);
  FileClose(record);
  EXPECT_EQ(record.status, 0u);
  EXPECT_EQ(folder.Read("r.txt"), "data");
}

TEST_F(FileAccess, ARecordCanBeOpenedAgainAfterClose) {
  folder.Write("again.txt", "1");
  FileRecord record;
  // Two rounds on one record show that close leaves it ready for another open.
  for (int round = 0; round < 2; ++round) {
    FileOpen(record, (folder.Path("again.txt")).c_str(), FileMode::ReadDenyNone);
    char byte = 0;
    FileRead(record, &byte, 1);
    EXPECT_EQ(byte, '1');
    FileClose(record);
    EXPECT_EQ(record.status, 0u);
  }
}

// A name that reaches exactly 260 characters through "./" steps, so that
// what follows it must be cut off for the open to find the file.
TEST_F(FileAccess, NamesAreCutAfter260Characters) {
  // For a 30-character prefix, the steps grow to 210 characters, since 30+210+22 exceeds 260. The
  // file name takes the remaining 20, and it never falls below 20.
  const std::string prefix = folder.Root() + kPathSeparator;
  ASSERT_LT(prefix.size(), 200u) << "temporary folder path too long for this test";
  std::string steps;
  while (prefix.size() + steps.size() + 2 + 20 <= kPathChars)
    steps += std::string(".") + kPathSeparator;
  const std::string file(kPathChars - prefix.size() - steps.size(), 'f');
  const std::string name = prefix + steps + file;
  ASSERT_EQ(name.size(), kPathChars);
  // The tail is what the cut must drop. If it reached the platform, the create would name a
  // longer, different file.
  const std::string longName = name + "tail-beyond-the-limit";

  FileRecord record;
  FileCreate(record, longName.c_str());
  ASSERT_EQ(record.status, 0u);
  FileWrite(record, "cut", 3);
  FileClose(record);
  // The file is found under its own short name, so only the first kPathChars characters reached
  // the platform.
  EXPECT_EQ(folder.Read(file), "cut");

  FileOpen(record, longName.c_str(), FileMode::ReadDenyNone);
  ASSERT_EQ(record.status, 0u);
  char buffer[3];
  FileRead(record, buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "cut");
  FileClose(record);
}

}  // namespace
