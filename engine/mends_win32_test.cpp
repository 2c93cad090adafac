// Rewrites that fail for real on Windows: a file another program holds open.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/replace_job.h"
#include "engine/replace_job_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

// A handle of another reader on the file, sharing with the given modes only.
class HeldOpen {
 public:
  // Opens the file for reading with only the given share modes, so other openers are refused any
  // access those modes leave out.
  HeldOpen(const std::string& path, DWORD share)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  // Only a handle that actually opened is closed.
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The reader shares reading only: the job can read the file but cannot open it for writing, so the
// file is found but not rewritten, and its bytes stay as they were.
TEST(MendsWin32, CountsNothingForAFileThatCannotBeCreatedAnew) {
  TempTree tree;
  tree.Write("held.txt", "find find");
  const HeldOpen reader(tree.Path("held.txt"), FILE_SHARE_READ);
  ASSERT_TRUE(reader.open());
  const FileResult result =
      ReplaceInFileWith({"find", "FOUND", 1, 0}, tree.FolderPath("").c_str(), "held.txt", 9);
  EXPECT_EQ(result.outcome, FileOutcome::NotRewritten);
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "find", "FOUND", true, false), (JobCounters{1, 0, 0}));
  EXPECT_EQ(tree.Read("held.txt"), "find find");
}

// A share mode of 0 refuses even reading, so the file cannot be opened and is counted as found
// only.
TEST(MendsWin32, CountsAFileThatCannotBeOpenedAsFoundOnly) {
  TempTree tree;
  tree.Write("locked.txt", "find");
  {
    // The handle is scoped to this block so it is closed before the final read, which would
    // otherwise be refused too.
    const HeldOpen owner(tree.Path("locked.txt"), 0);
    ASSERT_TRUE(owner.open());
    const FileResult result =
        ReplaceInFileWith({"find", "FOUND", 1, 0}, tree.FolderPath("").c_str(), "locked.txt", 4);
    EXPECT_EQ(result.outcome, FileOutcome::NotOpened);
    EXPECT_EQ(RunJob(tree.Root(), "*.txt", "find", "FOUND", true, false), (JobCounters{1, 0, 0}));
  }
  EXPECT_EQ(tree.Read("locked.txt"), "find");
}

}  // namespace
