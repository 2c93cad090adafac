// The real vornalt-cli.exe's preview, with stdout going to a file: the patch
// arrives byte for byte (no CR put before each LF), and nothing is written.
#include <gtest/gtest.h>

#include <string>

#include "cli/cli_run_win32_test_support.h"

namespace {

TEST(PreviewWin32, ThePatchReachesAFileByteForByte) {
  TempFolder work;
  MakeFolder(work.path + L"\\tree");
  WriteAll(work.path + L"\\tree\\a.txt", "x\nfoo\r\nlast");
  const CliExeRun run = RunCliExe(L"-p foo bar \"" + work.path + L"\\tree\"", work.path);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1,3 +1,3 @@\n x\n-foo\r\n"
            "+bar\r\n last\n\\ No newline at end of file\n");
  EXPECT_EQ(run.err, "1 files found.\r\n1 replacements in 1 files.\r\n");
  EXPECT_EQ(ReadAll(work.path + L"\\tree\\a.txt"), "x\nfoo\r\nlast");
}

}  // namespace
