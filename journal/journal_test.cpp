// The journal's format, writer and reader on real files: what is written
// reads back, a journal cut at any byte reads as the records before the cut,
// and the lock tells a running job from one that died.
#include <gtest/gtest.h>

#include <limits>

#include "common/types.h"
#include "fs/own_file.h"
#include "fs/temp_tree_test_support.h"
#include "journal/job_list.h"
#include "journal/journal_folder.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"

namespace {

// A byte limit no journal reaches, so every original is kept unless a test passes its own limit.
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

std::string FolderOf(const TempTree& folder) {
  return folder.FolderPath("");
}

// The replace text holds a newline, so reading it back shows that texts survive as length-prefixed
// fields.
JournalBegin SomeJob() {
  JournalBegin begin;
  begin.startedAt = 1700000000;
  begin.root = std::string("/data") + kPathSeparator;
  begin.find = "foo";
  begin.replace = "bar\nbaz";
  begin.mask = "*.txt";
  begin.flags = kCaseSensitive | kRecursive;
  return begin;
}

// A stamp whose identity differs by index, with the given size and a fixed time, so stamps read
// back can be compared exactly.
FileStamp StampFor(uint64_t index, uint64_t size) {
  return {{7, index}, size, 1234567890123};
}

// Three files: one written, one left as it was, one the job died writing.
uint64_t WriteThreeFiles(const std::string& folder, bool end) {
  // Each call in the same folder creates the next job number; in an empty folder the first is 1.
  JournalWriter writer({folder, false, kNoLimit}, SomeJob());
  uint32_t sequence[3] = {};
  bool kept = false;
  // The empty third original still gives a kept intent, one with no original bytes.
  const std::string originals[3] = {"foo one", std::string(3000, 'x'), ""};
  for (uint32_t i = 0; i < 3; ++i) {
    std::string name = "f";
    name.append(std::to_string(i));
    EXPECT_EQ(
        writer.Intent(name, StampFor(i, originals[i].size()), originals[i], sequence[i], kept), 0u);
    EXPECT_TRUE(kept);
  }
  // File 0 is committed with hash 99 and file 1 is marked untouched; file 2 keeps an intent
  // without an outcome. Without end, the journal stops here, like a job that died.
  EXPECT_EQ(writer.Commit(sequence[0], StampFor(0, 7), 99), 0u);
  EXPECT_EQ(writer.Untouched(sequence[1]), 0u);
  if (end) {
    EXPECT_EQ(writer.End({false, 10, 1, 2}), 0u);
  }
  return writer.Number();
}

// Reads the whole journal at path, expecting no read errors.
JournalContents ReadAll(const std::string& path) {
  NativeFile file;
  EXPECT_EQ(OpenOwnFile(path, FileAccess::Read, file), 0u);
  JournalContents contents;
  EXPECT_EQ(ReadJournal(file, contents), 0u);
  return contents;
}

TEST(Journal, WhatIsWrittenReadsBack) {
  TempTree folder;
  const uint64_t number = WriteThreeFiles(FolderOf(folder), true);
  ASSERT_EQ(number, 1u);
  const std::string path = JobJournalPath(FolderOf(folder), number);
  const JournalContents contents = ReadAll(path);
  ASSERT_TRUE(contents.hasBegin);
  EXPECT_EQ(contents.begin.replace, "bar\nbaz");
  EXPECT_EQ(contents.begin.number, 1u);
  // Entries are keyed by sequence, and the three intents took 0, 1 and 2.
  ASSERT_EQ(contents.entries.size(), 3u);
  EXPECT_EQ(contents.entries.at(0).state, EntryState::Committed);
  EXPECT_EQ(contents.entries.at(0).commit.contentHash, 99u);
  EXPECT_EQ(contents.entries.at(1).state, EntryState::Untouched);
  EXPECT_EQ(contents.entries.at(2).state, EntryState::Open);
  EXPECT_EQ(contents.entries.at(1).intent.before, StampFor(1, 3000));
  NativeFile file;
  ASSERT_EQ(OpenOwnFile(path, FileAccess::Read, file), 0u);
  std::string original;
  // The 3000 bytes come from the journal file at bytesAt, not from the decoded payload.
  ASSERT_TRUE(ReadOriginal(file, contents.entries.at(1), original));
  EXPECT_EQ(original, std::string(3000, 'x'));
  EXPECT_TRUE(contents.ended);
  EXPECT_EQ(contents.end.replacements, 2u);
}

// Every length a crash could leave, and every byte a disk could flip.
TEST(Journal, ACutOrDamagedJournalReadsAsTheWholeRecordsBeforeIt) {
  TempTree folder;
  const std::string path =
      JobJournalPath(FolderOf(folder), WriteThreeFiles(FolderOf(folder), true));
  const std::string whole = folder.Read(path.substr(FolderOf(folder).size()));
  const uint64_t fullLength = ReadAll(path).validLength;
  // A complete journal is valid right up to its last byte.
  ASSERT_EQ(fullLength, whole.size());
  uint64_t lastValid = 0;
  // Every cut length below 200 is tried, covering the signature and begin record byte by byte;
  // after that every 37th length is tried. No cut reaches the end record's last byte, so ended
  // stays false. validLength may only grow as the cut grows.
  for (size_t cut = 0; cut < whole.size(); cut += cut < 200 ? 1 : 37) {
    folder.Write("cut.journal", whole.substr(0, cut));
    const JournalContents contents = ReadAll(folder.Path("cut.journal"));
    EXPECT_LE(contents.validLength, cut);
    EXPECT_GE(contents.validLength, lastValid) << cut;
    EXPECT_FALSE(contents.ended) << cut;
    lastValid = contents.validLength;
  }
  // Flips one bit in every 41st byte after the signature. The record holding that byte fails its
  // head check or its hash, so reading stops at or before it and never reaches the end.
  for (size_t at = kJournalSignature.size(); at < whole.size(); at += 41) {
    std::string damaged = whole;
    damaged[at] ^= 0x10;
    folder.Write("damaged.journal", damaged);
    const JournalContents contents = ReadAll(folder.Path("damaged.journal"));
    EXPECT_LE(contents.validLength, at) << at;
    EXPECT_FALSE(contents.ended) << at;
  }
}

TEST(Journal, AJobThatWroteNothingLeavesNoJournal) {
  TempTree folder;
  {
    // Its only file is marked untouched, so End finds nothing written and removes the journal.
    JournalWriter writer({FolderOf(folder), false, kNoLimit}, SomeJob());
    uint32_t sequence = 0;
    bool kept = false;
    ASSERT_EQ(writer.Intent("a", StampFor(1, 3), "abc", sequence, kept), 0u);
    ASSERT_EQ(writer.Untouched(sequence), 0u);
    ASSERT_EQ(writer.End({}), 0u);
  }
  EXPECT_TRUE(JobNumbers(FolderOf(folder)).empty());
  // A writer that records no intent never opens a file, and its End leaves nothing behind.
  JournalWriter idle({FolderOf(folder), false, kNoLimit}, SomeJob());
  EXPECT_EQ(idle.End({}), 0u);
  EXPECT_TRUE(JobNumbers(FolderOf(folder)).empty());
}

TEST(Journal, AnOriginalBeyondTheLimitIsNotKept) {
  TempTree folder;
  // A 4096-byte limit: the 100-byte original fits with its record, but the 5000-byte one alone
  // exceeds it, so that intent is written without it.
  JournalWriter writer({FolderOf(folder), false, 4096}, SomeJob());
  uint32_t sequence = 0;
  bool kept = true;
  ASSERT_EQ(writer.Intent("small", StampFor(1, 100), std::string(100, 's'), sequence, kept), 0u);
  EXPECT_TRUE(kept);
  ASSERT_EQ(writer.Intent("big", StampFor(2, 5000), std::string(5000, 'b'), sequence, kept), 0u);
  EXPECT_FALSE(kept);
  ASSERT_EQ(writer.End({}), 0u);
  const JournalContents contents = ReadAll(JobJournalPath(FolderOf(folder), 1));
  EXPECT_TRUE(contents.entries.at(0).intent.kept);
  EXPECT_FALSE(contents.entries.at(1).intent.kept);
}

TEST(Journal, TheLockTellsARunningJobFromOneThatDied) {
  TempTree folder;
  const std::string place = FolderOf(folder);
  WriteThreeFiles(place, true);
  // The second job has no end record.
  WriteThreeFiles(place, false);  // its writer is gone without an end: it died
  {
    // Job 3 stays open inside this scope, its writer holding the journal file's lock.
    JournalWriter running({place, false, kNoLimit}, SomeJob());
    uint32_t sequence = 0;
    bool kept = false;
    ASSERT_EQ(running.Intent("a", StampFor(1, 3), "abc", sequence, kept), 0u);
    const std::vector<JobInfo> jobs = ListJobs(place);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].state, JobState::Done);
    EXPECT_EQ(jobs[0].filesChanged, 1u);
    EXPECT_EQ(jobs[1].state, JobState::Unfinished);
    // The committed file and the open one are counted; the untouched one is not.
    EXPECT_EQ(jobs[1].filesChanged, 2u);  // one written, one perhaps torn
    EXPECT_EQ(jobs[2].state, JobState::Running);
    EXPECT_EQ(LastUndoable(jobs)->number, 3u);
    // Forgetting the running job gives a non-empty answer, whereas forgetting job 2 below gives an
    // empty one and removes it.
    EXPECT_FALSE(ForgetJob(place, 3).empty());
  }
  // Once its writer is gone without an end, job 3 reads as unfinished.
  EXPECT_EQ(ListJobs(place)[2].state, JobState::Unfinished);
  EXPECT_TRUE(ForgetJob(place, 2).empty());
  EXPECT_EQ(JobNumbers(place), (std::vector<uint64_t>{1, 3}));
}

TEST(Journal, PruningKeepsTheNewestAndTheUnfinished) {
  TempTree folder;
  const std::string place = FolderOf(folder);
  // Job 1 is unfinished; jobs 2 to 6 are done.
  WriteThreeFiles(place, false);
  for (int i = 0; i < 5; ++i) WriteThreeFiles(place, true);
  // Keeping three jobs leaves unfinished job 1, which counts toward the three, and the two newest
  // done jobs.
  PruneJobs(place, 3, kNoLimit);
  EXPECT_EQ(JobNumbers(place), (std::vector<uint64_t>{1, 5, 6}));  // the unfinished one counts
  // A 1-byte limit removes every done job, yet the unfinished one stays.
  PruneJobs(place, 20, 1);
  EXPECT_EQ(JobNumbers(place), (std::vector<uint64_t>{1}));
}

}  // namespace
