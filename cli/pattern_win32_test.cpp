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
  WriteAll(work.path + "\\in.bin", input);
  const int code = RunCliWithInput("-E \"v(\\d+)\" \"w$1\" -", work.path + "\\in.bin",
                                   work.path + "\\out.bin", work.path + "\\err.txt");
  EXPECT_EQ(code, 0) << ReadAll(work.path + "\\err.txt");
  std::string expected = input;
  // EveryByte holds a "v" too, before the NUL: it is not followed by a digit.
  expected.replace(4, 3, "w22").replace(0, 2, "w1");
  EXPECT_EQ(ReadAll(work.path + "\\out.bin"), expected);
  EXPECT_EQ(ReadAll(work.path + "\\err.txt"), "1 files found.\r\n2 replacements in 1 files.\r\n");
}

TEST(PatternWin32, CapturesAndLineEndsInAPatternJob) {
  TempFolder work;
  CreateDirectoryA((work.path + "\\tree").c_str(), nullptr);
  WriteAll(work.path + "\\tree\\a.txt", "name: ann\r\nname: bo\r\n");
  const int code =
      RunCli("--no-journal -E \"^name: (\\w+)$\" \"\\u$1:\" \"" + work.path + "\\tree\"",
             work.path + "\\out.txt", work.path + "\\err.txt");
  EXPECT_EQ(code, 0) << ReadAll(work.path + "\\err.txt");
  EXPECT_EQ(ReadAll(work.path + "\\tree\\a.txt"), "Ann:\r\nBo:\r\n");
}

TEST(PatternWin32, ANulSeparatedListOfFiles) {
  TempFolder work;
  WriteAll(work.path + "\\a.txt", "old");
  WriteAll(work.path + "\\b.txt", "old");
  WriteAll(work.path + "\\c.txt", "old");
  std::string list = work.path + "\\a.txt";
  list.append(1, '\0').append(work.path).append("\\c.txt").append(1, '\0');
  WriteAll(work.path + "\\list", list);
  const int code = RunCli("--no-journal --files-from \"" + work.path + "\\list\" -0 old new",
                          work.path + "\\out.txt", work.path + "\\err.txt");
  EXPECT_EQ(code, 0) << ReadAll(work.path + "\\err.txt");
  EXPECT_EQ(ReadAll(work.path + "\\a.txt"), "new");
  EXPECT_EQ(ReadAll(work.path + "\\b.txt"), "old");
  EXPECT_EQ(ReadAll(work.path + "\\c.txt"), "new");
}

}  // namespace
