/*
 * Drives the runner with a fake processor and reporter over 600 submitted names. The tests check
 * its totals, the count of reports, walk order with one job, the rule of one big file at a time
 * and the progress counters. Each run points gRecorder at a fresh Recorder before RunFakeJob
 * starts it, since the fake callbacks are plain function pointers and reach it only through that
 * global.
 */
#include "cli/file_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kFiles = 600;
constexpr uint32_t kBig = kSoloFileSize + 1;

// A stand-in for the engine whose result follows from the file's number, so
// that the expected totals can be computed; the engine itself is tested with
// real files elsewhere.
FileResult Expected(uint32_t number) {
  // File 7 gives 7 % 6 = 1, so Rewritten with 7 % 5 + 1 = 3 replacements; over 600 files each
  // remainder occurs 100 times, giving 300 rewritten files and 200 failures, as NotRewritten and
  // NotOpened both count as failures.
  switch (number % 6) {
    case 0:
      return {FileOutcome::Unchanged, 0};
    case 1:
    case 2:
    case 3:
      return {FileOutcome::Rewritten, number % 5 + 1};
    case 4:
      return {FileOutcome::NotRewritten, 0};
    default:
      return {FileOutcome::NotOpened, 0};
  }
}

struct Recorder {
  std::mutex lock;
  std::vector<std::string> reported;
  // bigNow counts big files inside FakeProcess at this moment; bigMost is the highest count seen.
  std::atomic<int> bigNow{0};
  std::atomic<int> bigMost{0};
  // Counts calls whose task or folder differ from what RunFakeJob passed, as a garbled queued copy
  // would.
  std::atomic<int> badTask{0};
};
Recorder* gRecorder;

FileResult FakeProcess(const ReplaceTask& task, const char* folderPath, const char* fileName,
                       uint32_t size) {
  if (task.find != "needle" || task.replace != "thread" || task.dryRun != 1) ++gRecorder->badTask;
  if (size == kBig) {
    const int now = ++gRecorder->bigNow;
    int most = gRecorder->bigMost;
    // Raises bigMost to now unless another thread already stored a higher value; a failed exchange
    // reloads most and tries again.
    while (now > most && !gRecorder->bigMost.compare_exchange_weak(most, now)) {
    }
    // Widens the window in which a second big file would overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --gRecorder->bigNow;
  }
  if (std::string(folderPath) != "dir/sub/") ++gRecorder->badTask;
  // Skips the leading 'f', so the result depends only on the file's number.
  return Expected(static_cast<uint32_t>(std::stoul(fileName + 1)));
}

void FakeReport(const char* folderPath, const char* fileName, const FileResult& result) {
  std::lock_guard guard(gRecorder->lock);
  gRecorder->reported.push_back(std::string(folderPath) + fileName + ":" +
                                std::to_string(result.replacements));
}

RunTotals RunFakeJob(uint32_t jobs, Recorder& recorder, bool withBigFiles) {
  gRecorder = &recorder;
  StartRun({{"needle", "thread", 1, 1}, FakeProcess, FakeReport, jobs});
  for (uint32_t i = 0; i < kFiles; ++i) {
    // The walk reuses its buffers: the runner must have copied them.
    char folder[16] = "dir/sub/";
    char name[16];
    std::snprintf(name, sizeof name, "f%u", i);
    // With big files, every third file is one byte above kSoloFileSize, making 200 solo files;
    // otherwise the size is the file's own number.
    SubmitFile(folder, name, withBigFiles && i % 3 == 0 ? kBig : i);
    std::fill(std::begin(folder), std::end(folder), 'X');
    std::fill(std::begin(name), std::end(name), 'X');
  }
  return FinishRun();
}

TEST(FileRunner, TotalsAreTheSumOfTheFilesResults) {
  JobCounters expected{kFiles, 0, 0};
  uint32_t failures = 0;
  for (uint32_t i = 0; i < kFiles; ++i) {
    const FileResult r = Expected(i);
    if (r.outcome == FileOutcome::Rewritten) {
      ++expected.filesChanged;
      expected.replacements += r.replacements;
    }
    if (IsFailure(r.outcome)) ++failures;
  }
  for (uint32_t jobs : {1u, 2u, 4u, 9u}) {
    Recorder recorder;
    const RunTotals totals = RunFakeJob(jobs, recorder, false);
    EXPECT_EQ(totals.counters.filesFound, expected.filesFound) << jobs;
    EXPECT_EQ(totals.counters.filesChanged, expected.filesChanged) << jobs;
    EXPECT_EQ(totals.counters.replacements, expected.replacements) << jobs;
    EXPECT_EQ(totals.failures, failures) << jobs;
    EXPECT_EQ(recorder.badTask, 0) << jobs;
    // Every file reported exactly once, whatever the order.
    std::set<std::string> distinct(recorder.reported.begin(), recorder.reported.end());
    // Names are distinct, so the set's size shows that no file was lost and the vector's size
    // shows that none was reported twice.
    EXPECT_EQ(distinct.size(), kFiles) << jobs;
    EXPECT_EQ(recorder.reported.size(), kFiles) << jobs;
  }
}

TEST(FileRunner, OneJobReportsInWalkOrder) {
  Recorder recorder;
  // One job processes each file inside SubmitFile, so reports come in submission order.
  RunFakeJob(1, recorder, false);
  ASSERT_EQ(recorder.reported.size(), kFiles);
  for (uint32_t i = 0; i < kFiles; ++i) {
    EXPECT_EQ(recorder.reported[i].substr(0, recorder.reported[i].find(':')),
              "dir/sub/f" + std::to_string(i));
  }
}

TEST(FileRunner, BigFilesAreNeverProcessedAtTheSameTime) {
  Recorder recorder;
  const RunTotals totals = RunFakeJob(4, recorder, true);
  EXPECT_EQ(totals.counters.filesFound, kFiles);
  EXPECT_EQ(recorder.reported.size(), kFiles);
  EXPECT_EQ(recorder.bigMost, 1);
}

TEST(FileRunner, ProgressCountsVisitedFilesAndTheirBytes) {
  Recorder recorder;
  RunFakeJob(3, recorder, false);
  // Read after FinishRun: only StartRun resets the counters, so they still hold this run's values.
  const RunProgress progress = CurrentProgress();
  EXPECT_EQ(progress.filesVisited, kFiles);
  // Sizes 0 to 599 sum to 600 * 599 / 2 = 179700.
  EXPECT_EQ(progress.bytesRead, uint64_t{kFiles} * (kFiles - 1) / 2);
}

}  // namespace
