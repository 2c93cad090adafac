// Processes the files that the walk lists, one at a time or on several
// worker threads. The walk calls SubmitFile (a FileVisitor) for each file;
// with more than one job the file is queued and a worker takes it up, so the
// walk and the per-file work overlap. The queue is bounded, and files above
// kSoloFileSize are processed one at a time, so memory stays under the
// largest file plus kSoloFileSize per job.
#pragma once

#include <cstdint>

#include "common/types.h"
#include "engine/replace_job.h"

inline constexpr uint32_t kSoloFileSize = 16u << 20;

using FileProcessor = FileResult (*)(const ReplaceTask& task, const char* folderPath,
                                     const char* fileName, uint32_t size);
// Told about every processed file, one call at a time, in the order the
// files finish.
using FileReporter = void (*)(const char* folderPath, const char* fileName,
                              const FileResult& result);

struct RunnerConfig {
  ReplaceTask task;  // its texts must outlive the run
  FileProcessor process;
  FileReporter report;
  uint32_t jobs;  // at least 1; 1 processes each file inside SubmitFile
};

struct RunTotals {
  JobCounters counters;
  uint32_t failures;  // files whose outcome was neither Unchanged nor Rewritten
};

struct RunProgress {
  uint32_t filesVisited;
  uint64_t bytesRead;  // listed sizes of the files processed so far
};

bool IsFailure(FileOutcome outcome);

// One run at a time: StartRun, any number of SubmitFile, FinishRun.
void StartRun(const RunnerConfig& config);
void SubmitFile(const char* folderPath, const char* fileName, uint32_t size);
// Waits until every submitted file is processed and the workers have ended.
RunTotals FinishRun();
// Safe to call from any thread while a run is going on.
RunProgress CurrentProgress();
