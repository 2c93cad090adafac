// The real vornalt-cli.exe with patterns under Wine: binary bytes through
// the stdin filter (no CR added or dropped, no stop at Ctrl-Z), a pattern
// job with captures over CR LF lines, and a NUL-separated file list.
#include <gtest/gtest.h>
#include <windows.h>

#include "cli/cli_run_win32_test_support.h"

namespace {

std::string EveryByte() {
  std::string bytes;
  for (int i = 1; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(PatternWin32, TheStdinFilterCopiesEveryByte) {
  TempFolder work;
  const std::string input = "v1\r\nv22\n\x1A" + EveryByte() + std::string(1, '\0') + "v3";
  WriteAll(work.path + L"\\in.bin", input);
  const CliExeRun run = RunCliExe(L"-E \"v(\\d+)\" \"w$1\" -", work.path, work.path + L"\\in.bin");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string expected = input;
  // EveryByte holds a "v" too, before the NUL: it is not followed by a digit.
  expected.replace(4, 3, "w22").replace(0, 2, "w1");
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "1 files found.\r\n2 replacements in 1 files.\r\n");
}

TEST(PatternWin32, CapturesAndLineEndsInAPatternJob) {
  TempFolder work;
  MakeFolder(work.path + L"\\tree");
  WriteAll(work.path + L"\\tree\\a.txt", "name: ann\r\nname: bo\r\n");
  const CliExeRun run = RunCliExe(
      L"--no-journal -E \"^name: (\\w+)$\" \"\\u$1:\" \"" + work.path + L"\\tree\"", work.path);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadAll(work.path + L"\\tree\\a.txt"), "Ann:\r\nBo:\r\n");
}

TEST(PatternWin32, ANulSeparatedListOfFiles) {
  TempFolder work;
  for (const wchar_t* name : {L"\\a.txt", L"\\b.txt", L"\\c.txt"})
    WriteAll(work.path + name, "old");
  // The list's names are UTF-8, as every name the program is given.
  std::string folder(work.path.begin(), work.path.end());
  std::string list = folder + "\\a.txt";
  list.append(1, '\0').append(folder).append("\\c.txt").append(1, '\0');
  WriteAll(work.path + L"\\list", list);
  const CliExeRun run =
      RunCliExe(L"--no-journal --files-from \"" + work.path + L"\\list\" -0 old new", work.path);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadAll(work.path + L"\\a.txt"), "new");
  EXPECT_EQ(ReadAll(work.path + L"\\b.txt"), "old");
  EXPECT_EQ(ReadAll(work.path + L"\\c.txt"), "new");
}

}  // namespace
