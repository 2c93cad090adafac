/*
 * Runs a per-file callback for each submitted file. With fewer than two jobs it runs inside
 * SubmitFile; otherwise worker threads take files from a fixed ring. The walk's thread fills the
 * ring in Enqueue and blocks while it is full. Workers drain it in WorkerLoop and end only once
 * FinishRun has marked the walk done and the ring is empty. All state lives in the one gRunner,
 * which StartRun resets, so each run must finish before the next starts; totals and report calls
 * are serialized by reportLock, while the two progress counters are atomics.
 */
#include "cli/file_runner.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/text.h"

namespace {

// A copy of the walk's names, since the walk reuses its buffers once SubmitFile returns.
struct QueuedFile {
  char folderPath[kPathCapacity];
  char fileName[kNameCapacity];
  uint32_t size;
};

// Enough queued files to keep every worker busy while the walk reads the
// next folder; small enough to be no memory concern.
constexpr size_t kQueueCapacity = 128;

struct FileRunner {
  RunnerConfig config;
  std::mutex lock;  // guards everything below but the atomics
  std::condition_variable queueChanged;
  std::condition_variable soloDone;
  std::array<QueuedFile, kQueueCapacity> queue;
  // Index of the oldest queued file; the next free slot is (head + count) % kQueueCapacity, so
  // head 126 with count 3 writes slot 1.
  size_t head;
  size_t count;
  bool walkDone;
  bool soloBusy;  // a file above kSoloFileSize is being processed
  RunTotals totals;
  std::vector<std::thread> workers;
  std::mutex reportLock;
  std::atomic<uint32_t> filesVisited;
  std::atomic<uint64_t> bytesRead;
};

FileRunner gRunner;

void ProcessAndCount(const char* folderPath, const char* fileName, uint32_t size) {
  const FileResult result = gRunner.config.process(gRunner.config.task, folderPath, fileName, size);
  gRunner.bytesRead.fetch_add(size, std::memory_order_relaxed);
  // Taken only after process returns, so files are processed in parallel while the totals and the
  // report calls stay one at a time.
  std::lock_guard guard(gRunner.reportLock);
  if (result.outcome == FileOutcome::Rewritten) {
    ++gRunner.totals.counters.filesChanged;
    gRunner.totals.counters.replacements += result.replacements;
  }
  if (IsFailure(result.outcome)) ++gRunner.totals.failures;
  gRunner.config.report(folderPath, fileName, result);
}

// Big files wait for each other, so that at most one of them is in memory.
void ProcessQueued(const QueuedFile& file) {
  // Strictly above: a file of exactly kSoloFileSize bytes runs alongside the others.
  const bool solo = file.size > kSoloFileSize;
  if (solo) {
    std::unique_lock guard(gRunner.lock);
    // The check and the set happen under one lock, so two big files can never both see soloBusy
    // false; small files skip this and keep running beside the big one.
    gRunner.soloDone.wait(guard, [] { return !gRunner.soloBusy; });
    gRunner.soloBusy = true;
  }
  ProcessAndCount(file.folderPath, file.fileName, file.size);
  if (solo) {
    std::lock_guard guard(gRunner.lock);
    gRunner.soloBusy = false;
    gRunner.soloDone.notify_one();
  }
}

void WorkerLoop() {
  for (;;) {
    QueuedFile file;
    {
      std::unique_lock guard(gRunner.lock);
      gRunner.queueChanged.wait(guard, [] { return gRunner.count > 0 || gRunner.walkDone; });
      // Reached only when the walk is done and the ring is empty, so queued files are always
      // drained before a worker ends.
      if (gRunner.count == 0) return;
      file = gRunner.queue[gRunner.head];
      gRunner.head = (gRunner.head + 1) % kQueueCapacity;
      --gRunner.count;
    }
    // queueChanged is shared with Enqueue, so this also wakes a walk waiting for a free slot.
    gRunner.queueChanged.notify_all();
    ProcessQueued(file);
  }
}

void Enqueue(const char* folderPath, const char* fileName, uint32_t size) {
  {
    std::unique_lock guard(gRunner.lock);
    gRunner.queueChanged.wait(guard, [] { return gRunner.count < kQueueCapacity; });
    QueuedFile& slot = gRunner.queue[(gRunner.head + gRunner.count) % kQueueCapacity];
    TextAssign({folderPath, std::strlen(folderPath) + 1}, slot.folderPath);
    TextAssign({fileName, std::strlen(fileName) + 1}, slot.fileName);
    slot.size = size;
    ++gRunner.count;
  }
  gRunner.queueChanged.notify_all();
}

}  // namespace

bool IsFailure(FileOutcome outcome) {
  return outcome != FileOutcome::Unchanged && outcome != FileOutcome::Rewritten;
}

void StartRun(const RunnerConfig& config) {
  gRunner.config = config;
  gRunner.head = 0;
  gRunner.count = 0;
  gRunner.walkDone = false;
  gRunner.soloBusy = false;
  gRunner.totals = {};
  gRunner.filesVisited = 0;
  gRunner.bytesRead = 0;
  if (config.jobs < 2) return;
  for (uint32_t i = 0; i < config.jobs; ++i) gRunner.workers.emplace_back(WorkerLoop);
}

void SubmitFile(const char* folderPath, const char* fileName, uint32_t size) {
  gRunner.filesVisited.fetch_add(1, std::memory_order_relaxed);
  if (gRunner.workers.empty()) {
    ProcessAndCount(folderPath, fileName, size);
  } else {
    Enqueue(folderPath, fileName, size);
  }
}

RunTotals FinishRun() {
  {
    std::lock_guard guard(gRunner.lock);
    // Set under the lock so that a worker between its check and its wait cannot miss it.
    gRunner.walkDone = true;
  }
  gRunner.queueChanged.notify_all();
  for (std::thread& worker : gRunner.workers) worker.join();
  gRunner.workers.clear();
  gRunner.totals.counters.filesFound = gRunner.filesVisited.load();
  return gRunner.totals;
}

RunProgress CurrentProgress() {
  return {gRunner.filesVisited.load(std::memory_order_relaxed),
          gRunner.bytesRead.load(std::memory_order_relaxed)};
}
