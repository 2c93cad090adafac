// The careful rewrite of a streamed file: its original copied aside into a
// hidden copy first, written from there, put back from there when the
// rewrite is abandoned, and the copy gone either way; and the copies a
// process that died left behind, found through their notes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/careful_rewrite.h"
#include "engine/hidden_copy.h"
#include "fs/native_folder.h"
#include "fs/own_file.h"
#include "fs/temp_tree_test_support.h"

namespace {

namespace fs = std::filesystem;

size_t Entries(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

struct StreamedFile {
  TempTree tree;
  NativeFolder folder;
  NativeFile in;
  FileStamp stamp;
  std::string name = "big.txt";
  std::string path;
  OriginalSource source;

  explicit StreamedFile(const std::string& content) {
    tree.MakeFolder("d");
    tree.MakeFolder("notes");
    tree.Write("d/big.txt", content);
    path = tree.Path("d/big.txt");
    EXPECT_EQ(NativeFolder::OpenRoot(tree.FolderPath("d"), folder), 0u);
    EXPECT_EQ(OpenFileIn(folder, name, FileAccess::Read, false, in), 0u);
    EXPECT_EQ(StampOf(in, stamp), 0u);
    source = {&in, 0, false};
  }
  RewriteTarget Target() { return {folder, name, path, stamp, {}, false, 0, &source}; }
  WriterSettings Settings() const { return {false, kWriteBuffer, tree.FolderPath("notes")}; }
};

TEST(StreamedRewrite, WritesFromAHiddenCopyThatIsGoneAfterwards) {
  StreamedFile file("one foo two foo three");
  FileWriterSink sink(file.Settings());
  const RewriteTarget target = file.Target();
  sink.Begin(target);
  EXPECT_TRUE(file.source.copy) << "the sink reads from its copy";
  EXPECT_EQ(Entries(file.tree.Path("d")), 2u);
  EXPECT_EQ(Entries(file.tree.Path("notes")), 1u);
  sink.Edit({4, 3, "foobar"});
  sink.Edit({12, 3, ""});
  EXPECT_EQ(sink.Finish().outcome, FileOutcome::Rewritten);
  EXPECT_EQ(file.tree.Read("d/big.txt"), "one foobar two  three");
  EXPECT_EQ(Entries(file.tree.Path("d")), 1u);
  EXPECT_EQ(Entries(file.tree.Path("notes")), 0u);
}

TEST(StreamedRewrite, AnAbandonedRewritePutsTheOriginalBack) {
  const std::string content = "foo " + std::string(3 << 20, 'x') + " foo";
  StreamedFile file(content);
  FileWriterSink sink(file.Settings());
  const RewriteTarget target = file.Target();
  sink.Begin(target);
  sink.Edit({0, 3, std::string(2 << 20, 'y')});
  sink.Abandon(EndOfFileError());
  EXPECT_EQ(sink.Finish().outcome, FileOutcome::Restored);
  EXPECT_TRUE(file.tree.Read("d/big.txt") == content);
  EXPECT_EQ(Entries(file.tree.Path("d")), 1u);
  EXPECT_EQ(Entries(file.tree.Path("notes")), 0u);
}

// Notes as a process that died leaves them: one of a whole copy, one of a
// copy never made whole, one of a copy already moved back.
TEST(LeftCopies, NamesWholeCopiesAndDropsTheRest) {
  TempTree tree;
  tree.MakeFolder("notes");
  tree.MakeFolder("d");
  tree.Write("d/.vornalt-original-1-0", "the original");
  tree.Write("d/.vornalt-original-1-1", "the orig");
  const std::string whole = tree.Path("d/.vornalt-original-1-0");
  const std::string partial = tree.Path("d/.vornalt-original-1-1");
  const std::string file = tree.Path("d/big.txt");
  tree.Write("notes/copy-1-0.note", whole + "\n" + file + "\n");
  tree.Write("notes/copy-1-1.note", partial + "\n");
  tree.Write("notes/copy-1-2.note", tree.Path("d/.vornalt-original-1-2") + "\n" + file + "\n");
  const std::vector<LeftCopy> left = FindLeftCopies(tree.FolderPath("notes"));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].copy, whole);
  EXPECT_EQ(left[0].file, file);
  EXPECT_TRUE(tree.Exists("d/.vornalt-original-1-0"));
  EXPECT_FALSE(tree.Exists("d/.vornalt-original-1-1"));
  EXPECT_EQ(Entries(tree.Path("notes")), 1u);
}

// A note still locked belongs to a job that runs: it is not named.
TEST(LeftCopies, ACopyOfAJobThatRunsIsNotNamed) {
  StreamedFile file(std::string(100, 'x'));
  FileWriterSink sink(file.Settings());
  const RewriteTarget target = file.Target();
  sink.Begin(target);
  EXPECT_TRUE(FindLeftCopies(file.tree.FolderPath("notes")).empty());
  sink.Edit({0, 1, "y"});
  EXPECT_EQ(sink.Finish().outcome, FileOutcome::Rewritten);
}

}  // namespace
