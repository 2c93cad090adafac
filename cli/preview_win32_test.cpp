// The real vornalt-cli.exe's preview, with stdout going to a file: the patch
// arrives byte for byte (no CR put before each LF), and nothing is written.
#include <gtest/gtest.h>
#include <windows.h>

#include "cli/cli_run_win32_test_support.h"

namespace {

TEST(PreviewWin32, ThePatchReachesAFileByteForByte) {
  TempFolder work;
  CreateDirectoryA((work.path + "\\tree").c_str(), nullptr);
  WriteAll(work.path + "\\tree\\a.txt", "x\nfoo\r\nlast");
  const int code = RunCli("-p foo bar \"" + work.path + "\\tree\"", work.path + "\\out.diff",
                          work.path + "\\err.txt");
  EXPECT_EQ(code, 0) << ReadAll(work.path + "\\err.txt");
  EXPECT_EQ(ReadAll(work.path + "\\out.diff"),
            "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1,3 +1,3 @@\n x\n-foo\r\n"
            "+bar\r\n last\n\\ No newline at end of file\n");
  EXPECT_EQ(ReadAll(work.path + "\\err.txt"), "1 files found.\r\n1 replacements in 1 files.\r\n");
  EXPECT_EQ(ReadAll(work.path + "\\tree\\a.txt"), "x\nfoo\r\nlast");
}

}  // namespace
