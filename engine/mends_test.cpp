// Files that must be left alone, each shown with a real file: one that
// changed between its listing and its read, one too large for the listing's
// 32 bits or for a buffer, and names that do not fit a path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/replace_job.h"
#include "engine/replace_job_test_support.h"
#include "engine/walk_recorder_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

namespace fs = std::filesystem;

// A visitor that changes the file it is handed before the per-file work reads
// it, as another program might between the listing and the read.
void (*gChange)(const std::string& fullName) = nullptr;

void ChangeThenReplace(const char* folderPath, const char* fileName, uint32_t size) {
  gChange(std::string(folderPath) + fileName);
  ReplaceInFile(folderPath, fileName, size);
}

void Grow(const std::string& fullName) {
  std::ofstream(fullName, std::ios::binary | std::ios::app) << "+more";
}

void Shrink(const std::string& fullName) {
  fs::resize_file(fullName, 4);
}

JobCounters WalkWithChange(const TempTree& tree, void (*change)(const std::string&)) {
  gChange = change;
  ReplaceJobState& state = gReplaceJobState;
  std::snprintf(state.find, sizeof state.find, "%s", "find");
  std::snprintf(state.replace, sizeof state.replace, "%s", "FOUND");
  state.casesensitive = 1;
  state.counters = {};
  const std::string root = tree.Root();
  WalkTree({root.c_str(), root.size() + 1}, std::span<const char>("*.txt"), 0, ChangeThenReplace);
  return state.counters;
}

TEST(Mends, LeavesAFileThatGrewSinceItsListingAlone) {
  TempTree tree;
  tree.Write("f.txt", "find find");
  EXPECT_EQ(WalkWithChange(tree, Grow), (JobCounters{1, 0, 0}));
  EXPECT_EQ(tree.Read("f.txt"), "find find+more");
}

TEST(Mends, LeavesAFileThatShrankSinceItsListingAlone) {
  TempTree tree;
  tree.Write("f.txt", "find find");
  EXPECT_EQ(WalkWithChange(tree, Shrink), (JobCounters{1, 0, 0}));
  EXPECT_EQ(tree.Read("f.txt"), "find");
}

struct LargeCase {
  const char* what;
  uint64_t size;
  FileOutcome outcome;
};

// Sparse files: they take no room on disk.
const LargeCase kLargeCases[] = {
    {"4 GiB and 100 bytes, listed as 100", (uint64_t{1} << 32) + 100, FileOutcome::SizeChanged},
    {"exactly 4 GiB, listed as 0", uint64_t{1} << 32, FileOutcome::SizeChanged},
    {"1 GiB and 10 bytes: no buffer", (uint64_t{1} << 30) + 10, FileOutcome::NoMemory},
};

class LargeFile : public testing::TestWithParam<LargeCase> {};

TEST_P(LargeFile, IsLeftUntouched) {
  const LargeCase& c = GetParam();
  TempTree tree;
  tree.Write("big.txt", "find me");
  std::error_code error;
  fs::resize_file(tree.Path("big.txt"), c.size, error);
  if (error)
    GTEST_SKIP() << "cannot make a sparse file of " << c.size << " bytes here: " << error.message();
  tree.AgeFile("big.txt");
  const auto modified = tree.Modified("big.txt");

  const FileResult result = ReplaceInFileWith({"find", "FOUND", 1, 0}, tree.FolderPath("").c_str(),
                                              "big.txt", static_cast<uint32_t>(c.size));
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "find", "FOUND", true, false), (JobCounters{1, 0, 0}));

  EXPECT_EQ(fs::file_size(tree.Path("big.txt")), c.size);
  EXPECT_EQ(tree.Modified("big.txt"), modified);
  std::ifstream in(tree.Path("big.txt"), std::ios::binary);
  char head[7] = {};
  in.read(head, sizeof head);
  EXPECT_EQ(std::string(head, sizeof head), "find me");
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeFile, testing::ValuesIn(kLargeCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(Mends, NeverOpensAFileUnderACutName) {
  TempTree tree;
  const std::string folder = tree.FolderPath("");
  ASSERT_LT(folder.size(), kPathChars);
  const std::string longName(kNameChars, 'n');
  // The file that the full name cut to 260 characters would name.
  const std::string cutName = longName.substr(0, kPathChars - folder.size());
  tree.Write(cutName, "find");

  const FileResult result =
      ReplaceInFileWith({"find", "FOUND", 1, 0}, folder.c_str(), longName.c_str(), 4);
  EXPECT_EQ(result.outcome, FileOutcome::NameTooLong);
  EXPECT_EQ(tree.Read(cutName), "find");
}

TEST(Mends, CountsAListedFileWhoseNameDoesNotFitAsFoundOnly) {
  TempTree tree;
  const std::string longName = std::string(kNameChars - 4, 'n') + ".txt";
  tree.Write(longName, "find");
  if (!tree.Exists(longName)) GTEST_SKIP() << "this system cannot make a path of 260+ characters";
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "find", "FOUND", true, false), (JobCounters{1, 0, 0}));
  EXPECT_EQ(tree.Read(longName), "find");
}

// A folder whose path ends at character `length`, separator included.
std::string FolderEndingAt(const TempTree& tree, size_t length) {
  const size_t nameLength = length - tree.FolderPath("").size() - 1;
  const std::string name(nameLength, 'd');
  tree.MakeFolder(name);
  return name;
}

TEST(Mends, SearchesNoFolderWhosePatternWouldBeCut) {
  TempTree tree;
  const std::string folder = FolderEndingAt(tree, kPathChars - 5);
  tree.Write(folder + "/b.txt", "x");
  if (!tree.Exists(folder + "/b.txt"))
    GTEST_SKIP() << "this system cannot make a path of 260 characters";
  // folder + "*.txt" is exactly 260 characters; folder + "*?.txt" would be cut.
  EXPECT_EQ(WalkRecorder::Walk(tree, "*.txt", true), (std::vector<std::string>{folder + "/b.txt"}));
  EXPECT_EQ(WalkRecorder::Walk(tree, "*?.txt", true), (std::vector<std::string>{}));
}

TEST(Mends, GivesABufferlessFileNoWrite) {
  TempTree tree;
  tree.Write("f.txt", "find");
  const FileResult result =
      ReplaceInFileWith({"find", "FOUND", 1, 0}, tree.FolderPath("").c_str(), "f.txt", 0x3FFFFFDF);
  EXPECT_EQ(result.outcome, FileOutcome::NoMemory);
  EXPECT_EQ(tree.Read("f.txt"), "find");
}

}  // namespace
