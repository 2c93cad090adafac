// The number of files a job will search, counted by a walk of its own beside
// the job, so that a progress bar can show how far the job is once the
// count is known. The count follows the job's own walk and rules.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/job.h"

class FileCount {
 public:
  FileCount() = default;
  ~FileCount() { Stop(); }
  FileCount(const FileCount&) = delete;
  FileCount& operator=(const FileCount&) = delete;

  // Starts counting the files the walk of options delivers, on a thread of
  // its own.
  void Start(const JobOptions& options);
  // Ends the count, done or not, and waits for its thread.
  void Stop();
  // The number of files, or 0 while the count is not complete.
  uint32_t Total() const { return total_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> total_{0};
  std::thread thread_;
};
