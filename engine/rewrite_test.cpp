// Rewriting files in place, through the job as the dialog runs it and through
// the per-file work with its texts passed explicitly.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/replace_job.h"
#include "engine/replace_job_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

using namespace std::literals;

// One file's content before and after a job that replaces find by replace, with the number of
// replacements the job must count; with caseSensitive false the search folds letter case while the
// replacement still goes in as typed.
struct RewriteCase {
  const char* what;
  std::string before;
  std::string find;
  std::string replace;
  bool caseSensitive;
  std::string after;
  uint32_t replacements;
};

// Each case follows the left-to-right scan, whose occurrences never overlap: in "aaa" the first
// "aa" is taken at 0 and the search goes on at 2, where one "a" is left, giving "ba". Inserted
// text is never searched again, so "a" by "aa" makes six bytes of three. Only bytes before the
// first NUL are searched; those after it are copied as they were.
const RewriteCase kRewriteCases[] = {
    {"abab, ab by x", "abab", "ab", "x", true, "xx", 2},
    {"aaa, aa by b: no overlap", "aaa", "aa", "b", true, "ba", 1},
    {"replace holding find", "aaa", "a", "aa", true, "aaaaaa", 3},
    {"nothing after a NUL", "x\0x"s, "x", "y", true, "y\0x"s, 1},
    {"tail after a NUL copied", "ab\0ab\0"s, "b", "BB", true, "aBB\0ab\0"s, 1},
    {"empty replace deletes", "a-b-c-", "-", "", true, "abc", 3},
    {"occurrences at both ends", "abXab", "ab", "Z", true, "ZXZ", 2},
    {"whole file", "abc", "abc", "", true, "", 1},
    {"CR LF blocks", "one\r\ntwo\r\nthree\r\n", "two\r\nthree", "2\r\n3\r\n3b", true,
     "one\r\n2\r\n3\r\n3b\r\n", 1},
    {"folding keeps the replace text as typed", "ABC abc aBc", "abc", "xY", false, "xY xY xY", 3},
    {"exact leaves other cases", "ABC abc", "abc", "x", true, "ABC x", 1},
    {"bytes above 0x7F kept", "\xE4\x80-\xFF\r\n", "-", "+", true, "\xE4\x80+\xFF\r\n", 1},
    {"longer replace", "a.b.c", ".", "<dot>", true, "a<dot>b<dot>c", 2},
};

class Rewrite : public testing::TestWithParam<RewriteCase> {};

TEST_P(Rewrite, GivesTheNewContentAndCounts) {
  const RewriteCase& c = GetParam();
  TempTree tree;
  tree.Write("f.txt", c.before);
  // The counters are files seen, files rewritten and replacements: here one file seen and one
  // rewritten.
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", c.find, c.replace, c.caseSensitive, false),
            (JobCounters{1, 1, c.replacements}));
  EXPECT_EQ(tree.Read("f.txt"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rewrite, testing::ValuesIn(kRewriteCases));

TEST(Rewrite, LeavesFilesWithoutOccurrenceAsTheyWere) {
  TempTree tree;
  // Each file lacks an occurrence in its own way: no "needle" at all, no bytes, fewer bytes than
  // the find text, and "needle" only after a NUL byte, where the search has already ended.
  const std::string files[][2] = {{"plain.txt", "nothing to see"},
                                  {"empty.txt", ""},
                                  {"short.txt", "ne"},
                                  {"zero.txt", "\0needle"s}};
  std::vector<std::filesystem::file_time_type> before;
  for (const auto& [name, bytes] : files) {
    tree.Write(name, bytes);
    tree.AgeFile(name);
    before.push_back(tree.Modified(name));
  }
  // Four files seen, none rewritten, nothing replaced.
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "needle", "pin", true, false), (JobCounters{4, 0, 0}));
  for (size_t i = 0; i < std::size(files); ++i) {
    EXPECT_EQ(tree.Read(files[i][0]), files[i][1]) << files[i][0];
    // An untouched file keeps its modification time as well as its bytes, so a file without
    // occurrence is not written again.
    EXPECT_EQ(tree.Modified(files[i][0]), before[i]) << files[i][0];
  }
}

TEST(Rewrite, CountsOverSeveralFiles) {
  TempTree tree;
  tree.Write("three.txt", "x-x-x");
  tree.Write("one.txt", "--x--");
  tree.Write("none.txt", "-----");
  // three.txt gives 3 replacements and one.txt 1, so 2 files rewritten and 4 replacements;
  // none.txt is seen but left alone.
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "x", "y", true, false), (JobCounters{3, 2, 4}));
}

TEST(Rewrite, StartsEveryJobFromZero) {
  TempTree tree;
  tree.Write("a.txt", "aaa");
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "a", "b", true, false), (JobCounters{1, 1, 3}));
  // No "a" is left in "bbb", so this run counts 0 rather than adding to the first run's 3.
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "a", "b", true, false), (JobCounters{1, 0, 0}));
  EXPECT_EQ(RunJob(tree.Root(), "*.txt", "b", "c", true, false), (JobCounters{1, 1, 3}));
  EXPECT_EQ(tree.Read("a.txt"), "ccc");
}

TEST(Rewrite, JobStateKeepsTheLastJob) {
  TempTree tree;
  tree.Write("a.txt", "Hello hello");
  // The folded search finds both "Hello" and "hello" for "HELLO"; the state keeps the find text as
  // typed, case-sensitive 0, and the 2 replacements.
  RunJob(tree.Root(), "*.txt", "HELLO", "bye", false, false);
  EXPECT_STREQ(gReplaceJobState.find, "HELLO");
  EXPECT_STREQ(gReplaceJobState.replace, "bye");
  EXPECT_EQ(gReplaceJobState.casesensitive, 0);
  EXPECT_EQ(gReplaceJobState.counters.replacements, 2u);
  EXPECT_EQ(tree.Read("a.txt"), "bye bye");
}

TEST(Rewrite, CountsAVanishedFileAsFoundOnly) {
  TempTree tree;
  const ReplaceTask task{"x", "y", 1, 0};
  // The name was never written, so opening fails: the outcome is NotOpened, nothing is counted and
  // no file is made in its place.
  const FileResult result = ReplaceInFileWith(task, tree.FolderPath("").c_str(), "gone.txt", 3);
  EXPECT_EQ(result.outcome, FileOutcome::NotOpened);
  EXPECT_EQ(result.replacements, 0u);
  EXPECT_FALSE(tree.Exists("gone.txt"));
}

TEST(ReplaceInFileWith, WritesAReplaceTextHoldingNulBytesExactly) {
  TempTree tree;
  tree.Write("f.bin", "a-b");
  // The sv literal keeps all four bytes, NULs included, so the replacement is not cut at its first
  // NUL and "a-b" becomes six bytes.
  const ReplaceTask task{"-", "\0\r\n\0"sv, 1, 0};
  const FileResult result = ReplaceInFileWith(task, tree.FolderPath("").c_str(), "f.bin", 3);
  EXPECT_EQ(result.outcome, FileOutcome::Rewritten);
  EXPECT_EQ(result.replacements, 1u);
  EXPECT_EQ(tree.Read("f.bin"), "a\0\r\n\0b"s);
}

TEST(ReplaceInFileWith, CountsInADryRunWithoutWriting) {
  TempTree tree;
  tree.Write("f.txt", "abAB ab");
  tree.AgeFile("f.txt");
  const auto before = tree.Modified("f.txt");
  const std::string folder = tree.FolderPath("");
  // With the task's last field 1 and case folded, "ab", "AB" and "ab" count as 3 and the outcome
  // says Rewritten, yet the file keeps its bytes and modification time; a find without occurrence
  // gives Unchanged.
  const FileResult folded = ReplaceInFileWith({"ab", "x", 0, 1}, folder.c_str(), "f.txt", 7);
  EXPECT_EQ(folded.outcome, FileOutcome::Rewritten);
  EXPECT_EQ(folded.replacements, 3u);
  const FileResult none = ReplaceInFileWith({"zz", "x", 0, 1}, folder.c_str(), "f.txt", 7);
  EXPECT_EQ(none.outcome, FileOutcome::Unchanged);
  EXPECT_EQ(tree.Read("f.txt"), "abAB ab");
  EXPECT_EQ(tree.Modified("f.txt"), before);
}

std::string FileNumber(int i) {
  return std::to_string(i) + ".txt";
}

// The per-file work keeps no state between calls: threads working on
// different files at once each get exactly their own results.
TEST(ReplaceInFileWith, WorksOnSeveralFilesAtOnce) {
  TempTree tree;
  constexpr int kFiles = 64;
  for (int i = 0; i < kFiles; ++i) {
    // File i holds i bytes "x" and then "Ab", i + 2 bytes in all, the number passed for it below.
    tree.Write(FileNumber(i), std::string(static_cast<size_t>(i), 'x') + "Ab");
  }
  const std::string folder = tree.FolderPath("");
  std::vector<FileResult> results(kFiles);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Thread t takes the files whose number leaves t when divided by 4, so each slot of results
    // has one writer, and all are read only after every join.
    threads.emplace_back([&, t] {
      for (int i = t; i < kFiles; i += 4) {
        const std::string name = FileNumber(i);
        // Even files fold and replace each "x" by "yy": file 4 gives 4 replacements and eight "y"
        // before "Ab". Odd files seek "xA" in exact case, which only the last "x" forms: file 3,
        // "xxxAb", becomes "xxyyb".
        const bool folded = i % 2 == 0;
        results[static_cast<size_t>(i)] =
            ReplaceInFileWith({folded ? "x" : "xA", "yy", static_cast<uint8_t>(folded ? 0 : 1), 0},
                              folder.c_str(), name.c_str(), static_cast<uint32_t>(i + 2));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = FileNumber(i);
    const FileResult& r = results[static_cast<size_t>(i)];
    const auto n = static_cast<size_t>(i);
    if (i % 2 == 0) {
      EXPECT_EQ(r.replacements, static_cast<uint32_t>(i)) << name;
      EXPECT_EQ(tree.Read(name), std::string(2 * n, 'y') + "Ab") << name;
    } else {
      EXPECT_EQ(r.replacements, 1u) << name;
      EXPECT_EQ(tree.Read(name), std::string(n - 1, 'x') + "yyb") << name;
    }
  }
}

}  // namespace
