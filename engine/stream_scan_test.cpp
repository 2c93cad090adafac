// The streamed scan against the whole-content search: the same occurrences
// at the same positions, whatever the window, for occurrences that straddle
// two reads, at the first and last byte, folded, around NUL bytes, and
// whole words, whose boundaries may lie on either side of a read.
#include "engine/stream_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/whole_words.h"
#include "fs/native_file.h"
#include "fs/native_folder.h"
#include "fs/temp_tree_test_support.h"

namespace {

// One scan to compare: text is written as a file and searched whole and streamed; folded ignores
// letter case, end tells whether the search stops at the first NUL, and wholeWords keeps only
// occurrences that are whole words.
struct ScanCase {
  const char* what;
  std::string text;
  std::string find;
  bool folded;
  TextEnd end;
  bool wholeWords = false;
};

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::vector<ScanCase>& Cases() {
  // Each text sets occurrences where some window size splits them across two reads: 97 "a" with
  // "aaa" gives 32 occurrences at 0, 3, ..., 93 with one "a" left over; the two "foo" after the
  // NUL must not be found with FirstNul, while BufferEnd finds those after each NUL.
  static const std::vector<ScanCase> cases = {
      {"at the first and last byte", "foo" + std::string(40, '.') + "foo", "foo", false,
       TextEnd::FirstNul},
      {"dense, overlapping candidates", Repeated("a", 97), "aaa", false, TextEnd::FirstNul},
      {"every other byte", Repeated("ab", 60), "ba", false, TextEnd::FirstNul},
      {"a long block", Repeated("xyzzy-", 9) + "xyzzy" + Repeated("-", 13) + "xyzzy-xyzzy-",
       "xyzzy-xyzzy-", false, TextEnd::FirstNul},
      {"folded", "FoO fOo foo FOOfoo" + Repeated(" Foo", 20), "fOO", true, TextEnd::FirstNul},
      {"one byte", Repeated("x.y.", 30), "y", false, TextEnd::FirstNul},
      {"stops at the first NUL", Repeated("foo ", 10) + std::string(1, '\0') + "foo foo", "foo",
       false, TextEnd::FirstNul},
      {"searched past NUL bytes", Repeated(std::string("fo\0o foo", 8), 9) + "foo", "foo", false,
       TextEnd::BufferEnd},
      {"nothing to find", Repeated("bar ", 40), "foo", false, TextEnd::FirstNul},
      {"whole words", "foo foofoo foo_ (foo) foo" + Repeated(" xfoo foo", 9), "foo", false,
       TextEnd::FirstNul, true},
      {"whole words that overlap what is no word", "xab ab ab" + Repeated(" ab abab ab", 7),
       "ab ab", false, TextEnd::FirstNul, true},
      {"whole words, folded, up to the first NUL", Repeated("Foo fOOd ", 9) + '\0' + "foo", "foo",
       true, TextEnd::FirstNul, true},
      {"whole words past NUL bytes", Repeated(std::string("foo\0foo xfoo\0", 14), 5) + "foo", "foo",
       false, TextEnd::BufferEnd, true},
  };
  return cases;
}

// Collect takes the whole-content search's 32-bit positions and CollectAt the stream's 64-bit
// ones, into the same vector type so both lists compare directly.
void Collect(void* context, uint32_t position) {
  static_cast<std::vector<uint64_t>*>(context)->push_back(position);
}

void CollectAt(void* context, uint64_t position) {
  static_cast<std::vector<uint64_t>*>(context)->push_back(position);
}

void Ignore(void*, uint64_t) {}

std::vector<uint64_t> Whole(const ScanCase& c) {
  std::vector<uint64_t> positions;
  // The expected positions come from the whole-content search, FindEveryWholeWord for a whole-word
  // case and FindEveryBlock otherwise, called with the same arguments.
  const auto find = c.wholeWords ? FindEveryWholeWord : FindEveryBlock;
  find(c.folded, {c.find.data(), c.find.size()}, {c.text.data(), c.text.size()}, Collect,
       &positions, c.end);
  return positions;
}

TEST(StreamScan, FindsWhatTheWholeContentSearchFindsWhateverTheWindow) {
  // A folded scan needs the upper-case table built before it.
  BuildUpperTable();
  TempTree tree;
  for (const ScanCase& c : Cases()) {
    tree.Write("file", c.text);
    NativeFolder folder;
    NativeFile file;
    ASSERT_EQ(NativeFolder::OpenRoot(tree.FolderPath(""), folder), 0u);
    ASSERT_EQ(OpenFileIn(folder, "file", FileAccess::Read, false, file), 0u);
    const std::vector<uint64_t> expected = Whole(c);
    // A third field of 0 makes the scan fold case; the empty replacement is never used.
    const ReplaceTask task{c.find, "", static_cast<uint8_t>(c.folded ? 0 : 1), 0};
    // From the smallest window the block allows to one that holds it all.
    for (size_t extra = 1; extra <= c.text.size() + 1; ++extra) {
      // Extra 1 gives find.size() + 1 bytes, the least ScanStream accepts; at extra text.size() +
      // 1 the whole text comes in the first read.
      std::vector<char> window(c.find.size() + extra);
      std::vector<uint64_t> positions;
      const StreamScanResult result = ScanStream(task, c.end, c.wholeWords, {&file, 0, false},
                                                 c.text.size(), window, CollectAt, &positions);
      EXPECT_EQ(result.error, 0u) << c.what;
      EXPECT_TRUE(result.whole) << c.what;
      // Every window must give the same positions in the same order, and count as many as it hands
      // over.
      EXPECT_EQ(positions, expected) << c.what << ", window " << window.size();
      EXPECT_EQ(result.found, expected.size()) << c.what;
    }
  }
}

TEST(StreamScan, TellsOfANulByteAndOfASourceThatEndsEarly) {
  TempTree tree;
  // Seven bytes: "foo", a NUL and "bar".
  tree.Write("file", std::string("foo\0bar", 7));
  NativeFolder folder;
  NativeFile file;
  ASSERT_EQ(NativeFolder::OpenRoot(tree.FolderPath(""), folder), 0u);
  ASSERT_EQ(OpenFileIn(folder, "file", FileAccess::Read, false, file), 0u);
  const ReplaceTask task{"bar", "", 1, 0};
  std::vector<char> window(16);
  StreamScanResult result =
      ScanStream(task, TextEnd::BufferEnd, false, {&file, 0, false}, 7, window, Ignore, nullptr);
  EXPECT_TRUE(result.holdsNul);
  EXPECT_EQ(result.found, 1u);
  result =
      ScanStream(task, TextEnd::FirstNul, false, {&file, 0, false}, 7, window, Ignore, nullptr);
  EXPECT_TRUE(result.holdsNul);
  EXPECT_EQ(result.found, 0u);
  result =
      ScanStream(task, TextEnd::BufferEnd, false, {&file, 0, false}, 9, window, Ignore, nullptr);
  EXPECT_FALSE(result.whole);
}

}  // namespace
