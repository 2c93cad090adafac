// The real vornalt-cli.exe's journal under Windows: it lives in the user's
// local application data, undo puts back bytes and time, a file changed
// since is left alone, and a job whose journal is locked counts as running.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "cli/cli_run_win32_test_support.h"

namespace {

// The journal's folder is made to live in work by the variable the program
// reads, which its child processes inherit.
struct JournalWork {
  TempFolder work;
  std::wstring tree = work.path + L"\\tree";

  JournalWork() {
    SetEnvironmentVariableW(L"LOCALAPPDATA", work.path.c_str());
    MakeFolder(tree);
  }
  CliExeRun Run(const std::wstring& arguments) const { return RunCliExe(arguments, work.path); }
  CliExeRun Job(const std::wstring& find, const std::wstring& replace) const {
    return Run(find + L" " + replace + L" \"" + tree + L"\"");
  }
  std::wstring File(const std::wstring& name) const { return tree + L"\\" + name; }
  std::wstring Journal() const { return work.path + L"\\vornalt\\job-000001.journal"; }
};

constexpr int64_t kOldTime = 130000000000000000;  // a FILETIME in 2012

int64_t ModifiedTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Long(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  return (int64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
}

void SetModified(const std::wstring& path, int64_t time) {
  const HANDLE file = CreateFileW(Long(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME when{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  SetFileTime(file, nullptr, nullptr, &when);
  CloseHandle(file);
}

TEST(JournalWin32, UndoPutsBackBytesAndTimeAndLeavesAloneWhatChanged) {
  JournalWork job;
  WriteAll(job.File(L"a.txt"), "foo\r\nfoo");
  WriteAll(job.File(L"b.txt"), "x foo");
  SetModified(job.File(L"a.txt"), kOldTime);
  const CliExeRun run = job.Job(L"foo", L"barbaz");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadAll(job.File(L"a.txt")), "barbaz\r\nbarbaz");
  EXPECT_NE(GetFileAttributesW(Long(job.Journal()).c_str()), INVALID_FILE_ATTRIBUTES);
  WriteAll(job.File(L"b.txt"), "x barbaz, and mine");

  const CliExeRun undo = job.Run(L"--undo");
  EXPECT_EQ(undo.exitCode, 1);
  EXPECT_EQ(ReadAll(job.File(L"a.txt")), "foo\r\nfoo");
  EXPECT_EQ(ModifiedTime(job.File(L"a.txt")), kOldTime);
  EXPECT_EQ(ReadAll(job.File(L"b.txt")), "x barbaz, and mine");
  EXPECT_NE(undo.err.find("b.txt: changed since the job; left alone"), std::string::npos)
      << undo.err;
  EXPECT_EQ(undo.out, "Job 1 taken back: 1 files put back, 1 left alone.\r\n");

  const CliExeRun history = job.Run(L"--history");
  EXPECT_EQ(history.exitCode, 0);
  EXPECT_NE(history.out.find("undone"), std::string::npos) << history.out;
  const CliExeRun again = job.Run(L"--undo 1");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.err, "vornalt-cli: job 1 was taken back already\r\n");
}

// A job holds its journal's lock while it runs: with the lock held here,
// the job reads as running, can still be listed, and is not taken back.
TEST(JournalWin32, AJobWhoseJournalIsLockedIsNotTakenBack) {
  JournalWork job;
  WriteAll(job.File(L"a.txt"), "foo");
  const CliExeRun run = job.Job(L"foo", L"bar");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const HANDLE held = CreateFileW(Long(job.Journal()).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  OVERLAPPED beyond{};
  beyond.Offset = 0xFFFFFFFEu;
  beyond.OffsetHigh = 0x7FFFFFFFu;
  ASSERT_TRUE(
      LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &beyond));

  const CliExeRun history = job.Run(L"--history");
  EXPECT_EQ(history.exitCode, 0);
  EXPECT_NE(history.out.find("running"), std::string::npos) << history.out;
  const CliExeRun refused = job.Run(L"--undo");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "vornalt-cli: job 1 is still running; it is not taken back\r\n");
  EXPECT_EQ(ReadAll(job.File(L"a.txt")), "bar");
  CloseHandle(held);

  const CliExeRun undo = job.Run(L"--undo");
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(ReadAll(job.File(L"a.txt")), "foo");
}

}  // namespace
