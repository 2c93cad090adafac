// Rewrites that fail for real on Linux: a file that can be read but not
// created anew, and a disk that fills up halfway through the rewrite or at
// its last write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/replace_job.h"
#include "engine/replace_job_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

bool Run(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// The immutable flag stops every write, by root too, while reads go on.
class Immutable {
 public:
  explicit Immutable(std::string path) : path_(std::move(path)) {
    set_ = Run("chattr +i '" + path_ + "'");
  }
  ~Immutable() {
    if (set_) Run("chattr -i '" + path_ + "'");
  }
  bool set() const { return set_; }

 private:
  std::string path_;
  bool set_;
};

TEST(MendsPosix, CountsNothingForAFileThatCannotBeCreatedAnew) {
  TempTree tree;
  tree.Write("locked.txt", "find find");
  const Immutable immutable(tree.Path("locked.txt"));
  if (!immutable.set()) {
    GTEST_SKIP() << "chattr +i failed: it needs root and a file system with the immutable flag "
                    "(ext4, xfs, btrfs; not tmpfs) under "
                 << tree.Root();
  }
  const FileResult result =
      ReplaceInFileWith({"find", "FOUND", 1, 0}, tree.FolderPath("").c_str(), "locked.txt", 9);
  EXPECT_EQ(result.outcome, FileOutcome::NotRewritten);
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "find", "FOUND", true, false), (JobCounters{1, 0, 0}));
  EXPECT_EQ(tree.Read("locked.txt"), "find find");
}

// A small tmpfs of its own, filled to the last page by a filler file.
class FullDisk {
 public:
  explicit FullDisk(std::string mountPoint) : mountPoint_(std::move(mountPoint)) {
    mounted_ = mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
  }
  ~FullDisk() {
    if (mounted_) umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

  void Fill() const {
    const int out = open((mountPoint_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    static const char kPage[4096] = {};
    while (write(out, kPage, sizeof kPage) > 0) {
    }
    close(out);
  }

 private:
  std::string mountPoint_;
  bool mounted_;
};

TEST(MendsPosix, PutsAFileBackWholeWhenTheDiskFillsUp) {
  TempTree tree;
  tree.MakeFolder("small");
  const FullDisk disk(tree.Path("small"));
  if (!disk.mounted()) {
    GTEST_SKIP() << "cannot mount a small tmpfs (needs root and the right to mount)";
  }
  std::string original;
  for (int i = 0; i < 1024; ++i) original += "a line " + std::to_string(i) + "\n";
  tree.Write("small/victim.txt", original);
  ASSERT_EQ(tree.Read("small/victim.txt"), original);
  disk.Fill();

  // Every "a" becomes four: the new content cannot fit in what is left.
  const auto size = static_cast<uint32_t>(original.size());
  const FileResult result =
      ReplaceInFileWith({"a", "aaaa", 1, 0}, tree.FolderPath("small").c_str(), "victim.txt", size);
  EXPECT_EQ(result.outcome, FileOutcome::Restored);
  EXPECT_EQ(result.replacements, 0u);
  EXPECT_EQ(tree.Read("small/victim.txt"), original);

  EXPECT_EQ(RunJob(tree.Path("small"), "victim.txt", "a", "aaaa", true, false),
            (JobCounters{1, 0, 0}));
  EXPECT_EQ(tree.Read("small/victim.txt"), original);
}

// The only occurrence opens the file and the disk fills up while its tail is
// written: the last write and nothing before it fails.
TEST(MendsPosix, PutsAFileBackWholeWhenTheDiskFillsUpAtTheTail) {
  TempTree tree;
  tree.MakeFolder("small");
  const FullDisk disk(tree.Path("small"));
  if (!disk.mounted()) {
    GTEST_SKIP() << "cannot mount a small tmpfs (needs root and the right to mount)";
  }
  // Two whole pages: three bytes more need a third, which the disk has not.
  const std::string original = "a" + std::string(8191, 'b');
  tree.Write("small/victim.txt", original);
  ASSERT_EQ(tree.Read("small/victim.txt"), original);
  disk.Fill();

  const FileResult result =
      ReplaceInFileWith({"a", "aaaa", 1, 0}, tree.FolderPath("small").c_str(), "victim.txt", 8192);
  EXPECT_EQ(result.outcome, FileOutcome::Restored);
  EXPECT_EQ(result.replacements, 0u);
  EXPECT_EQ(tree.Read("small/victim.txt"), original);
}

}  // namespace
