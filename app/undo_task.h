// Taking jobs of the journal back from the desktop program, on the job's
// thread: the last job from "Undo last job", the jobs that died from the
// question at start. A file changed since its job is left alone and named,
// as the command line's --undo does.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/desktop_task.h"
#include "app/task_report.h"
#include "journal/job_list.h"
#include "journal/journal_writer.h"

inline constexpr char kUndoCancelledLine[] = "Cancelled before every file was put back.";

class UndoTask final : public DesktopTask {
 public:
  // jobs: taken back in this order.
  UndoTask(JournalPlace place, std::vector<JobInfo> jobs);

  void Run() override;
  void Cancel() override { cancelled_.store(true); }
  TaskProgress Progress() const override;
  std::string Report() const override;

 private:
  void TakeBack(const JobInfo& job);

  JournalPlace place_;
  std::vector<JobInfo> jobs_;
  uint32_t total_ = 0;
  std::atomic<bool> cancelled_{false};
  std::atomic<uint32_t> restored_{0};
  std::atomic<uint32_t> leftAlone_{0};
  mutable std::mutex folderLock_;
  std::string folder_;
  std::string lines_;  // the report's line for each job
  bool stopped_ = false;
  NamedFiles named_;
};
