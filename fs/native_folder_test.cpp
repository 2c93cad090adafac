// How the careful walk's folder layer reads a Windows attribute word, and
// what it lists of a real folder.
#include "fs/native_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fs/temp_tree_test_support.h"

namespace {

// Each row pairs one attribute word with the kind and the hidden and system flags it must yield.
// The rows that add 0x400 to a file or folder word all expect Link, and 0x412 shows that hidden
// still comes through for a link.
TEST(FactsOfWindowsAttributes, TableOfWords) {
  const struct {
    uint32_t word;
    EntryKind kind;
    bool hidden;
    bool system;
  } cases[] = {
      {0x20, EntryKind::File, false, false},         {0x80, EntryKind::File, false, false},
      {0x1, EntryKind::File, false, false},          {0x2, EntryKind::File, true, false},
      {0x4, EntryKind::File, false, true},           {0x10, EntryKind::Folder, false, false},
      {0x16, EntryKind::Folder, true, true},         {0x410, EntryKind::Link, false, false},
      {0x400 | 0x20, EntryKind::Link, false, false}, {0x412, EntryKind::Link, true, false},
  };
  for (const auto& c : cases) {
    const EntryFacts facts = FactsOfWindowsAttributes(c.word);
    EXPECT_EQ(facts.kind, c.kind) << std::hex << c.word;
    EXPECT_EQ(facts.hidden, c.hidden) << std::hex << c.word;
    EXPECT_EQ(facts.system, c.system) << std::hex << c.word;
  }
}

// The scratch folder holds one five-byte file and one empty subfolder, so the listing must contain
// exactly these two entries.
TEST(NativeFolder, ListsOpensAndDescribesByName) {
  const TempTree scratch;
  scratch.Write("five.txt", "12345");
  scratch.MakeFolder("sub");
  NativeFolder folder;
  ASSERT_EQ(NativeFolder::OpenRoot(scratch.FolderPath(""), folder), 0u);
  EXPECT_EQ(folder.Path(), scratch.FolderPath(""));
  std::vector<FolderEntry> entries;
  ASSERT_EQ(folder.List(entries), 0u);
  // Sorting by name puts "five.txt" before "sub", so the checks do not depend on the order the
  // listing returns.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "five.txt");
  EXPECT_EQ(entries[0].facts.kind, EntryKind::File);
  EXPECT_EQ(entries[1].facts.kind, EntryKind::Folder);

  EntryFacts facts;
  FileStamp stamp;
  ASSERT_EQ(folder.Describe("five.txt", false, facts, stamp), 0u);
  EXPECT_EQ(stamp.size, 5u);
  // An absent name must give a nonzero error.
  EXPECT_NE(folder.Describe("none", false, facts, stamp), 0u);

  NativeFolder sub;
  ASSERT_EQ(folder.OpenSubfolder("sub", false, sub), 0u);
  // The subfolder's path is the parent's path, the name, and the same trailing separator
  // FolderPath ends with, taken from its last character.
  EXPECT_EQ(sub.Path(), scratch.FolderPath("") + "sub" + scratch.FolderPath("").back());
  EXPECT_NE(sub.Identity(), folder.Identity());
  // Opening a file or a missing name as a subfolder must fail.
  EXPECT_NE(folder.OpenSubfolder("five.txt", false, sub), 0u);
  EXPECT_NE(folder.OpenSubfolder("none", false, sub), 0u);
}

TEST(NativeFolder, RefusesARootThatIsNoFolder) {
  const TempTree scratch;
  scratch.Write("file", "x");
  NativeFolder folder;
  // OpenRoot refuses both a path that names a file and a path that names nothing.
  EXPECT_NE(NativeFolder::OpenRoot(scratch.FolderPath("file"), folder), 0u);
  EXPECT_NE(NativeFolder::OpenRoot(scratch.FolderPath("none"), folder), 0u);
}

}  // namespace
