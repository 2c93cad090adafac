// The real vornalt-cli.exe's journal under Windows: it lives in the user's
// local application data, undo puts back bytes and time, a file changed
// since is left alone, and a job whose journal is locked counts as running.
#include <gtest/gtest.h>
#include <windows.h>

#include "cli/cli_run_win32_test_support.h"

namespace {

// The journal's folder is made to live in work by the variable the program
// reads, which its child processes inherit.
struct JournalWork {
  TempFolder work;
  std::string tree = work.path + "\\tree";
  std::string out = work.path + "\\out.txt";
  std::string err = work.path + "\\err.txt";

  JournalWork() {
    SetEnvironmentVariableA("LOCALAPPDATA", work.path.c_str());
    CreateDirectoryA(tree.c_str(), nullptr);
  }
  int Run(const std::string& arguments) const { return RunCli(arguments, out, err); }
  std::string File(const std::string& name) const { return tree + "\\" + name; }
};

constexpr int64_t kOldTime = 130000000000000000;  // a FILETIME in 2012

int64_t ModifiedTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (int64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
}

void SetModified(const std::string& path, int64_t time) {
  const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  FILETIME when{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  SetFileTime(file, nullptr, nullptr, &when);
  CloseHandle(file);
}

TEST(JournalWin32, UndoPutsBackBytesAndTimeAndLeavesAloneWhatChanged) {
  JournalWork job;
  WriteAll(job.File("a.txt"), "foo\r\nfoo");
  WriteAll(job.File("b.txt"), "x foo");
  SetModified(job.File("a.txt"), kOldTime);
  ASSERT_EQ(job.Run("foo barbaz \"" + job.tree + "\""), 0) << ReadAll(job.err);
  EXPECT_EQ(ReadAll(job.File("a.txt")), "barbaz\r\nbarbaz");
  EXPECT_NE(GetFileAttributesA((job.work.path + "\\vornalt\\job-000001.journal").c_str()),
            INVALID_FILE_ATTRIBUTES);
  WriteAll(job.File("b.txt"), "x barbaz, and mine");

  EXPECT_EQ(job.Run("--undo"), 1);
  EXPECT_EQ(ReadAll(job.File("a.txt")), "foo\r\nfoo");
  EXPECT_EQ(ModifiedTime(job.File("a.txt")), kOldTime);
  EXPECT_EQ(ReadAll(job.File("b.txt")), "x barbaz, and mine");
  EXPECT_NE(ReadAll(job.err).find("b.txt: changed since the job; left alone"), std::string::npos)
      << ReadAll(job.err);
  EXPECT_EQ(ReadAll(job.out), "Job 1 taken back: 1 files put back, 1 left alone.\r\n");

  EXPECT_EQ(job.Run("--history"), 0);
  EXPECT_NE(ReadAll(job.out).find("undone"), std::string::npos) << ReadAll(job.out);
  EXPECT_EQ(job.Run("--undo 1"), 0);
  EXPECT_EQ(ReadAll(job.err), "vornalt-cli: job 1 was taken back already\r\n");
}

// A job holds its journal's lock while it runs: with the lock held here,
// the job reads as running, can still be listed, and is not taken back.
TEST(JournalWin32, AJobWhoseJournalIsLockedIsNotTakenBack) {
  JournalWork job;
  WriteAll(job.File("a.txt"), "foo");
  ASSERT_EQ(job.Run("foo bar \"" + job.tree + "\""), 0) << ReadAll(job.err);
  const std::string journal = job.work.path + "\\vornalt\\job-000001.journal";
  const HANDLE held = CreateFileA(journal.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  OVERLAPPED beyond{};
  beyond.Offset = 0xFFFFFFFEu;
  beyond.OffsetHigh = 0x7FFFFFFFu;
  ASSERT_TRUE(
      LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &beyond));

  EXPECT_EQ(job.Run("--history"), 0);
  EXPECT_NE(ReadAll(job.out).find("running"), std::string::npos) << ReadAll(job.out);
  EXPECT_EQ(job.Run("--undo"), 1);
  EXPECT_EQ(ReadAll(job.err), "vornalt-cli: job 1 is still running; it is not taken back\r\n");
  EXPECT_EQ(ReadAll(job.File("a.txt")), "bar");
  CloseHandle(held);

  EXPECT_EQ(job.Run("--undo"), 0) << ReadAll(job.err);
  EXPECT_EQ(ReadAll(job.File("a.txt")), "foo");
}

}  // namespace
