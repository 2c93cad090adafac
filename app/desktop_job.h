// The job of the Linux desktop program: the careful walk and rewrite of the
// command line, recorded in the journal, on the job's thread, with live
// counts, the folder being searched and a count of the files to search for
// the window's progress display. The same job makes the preview (a dry run
// whose files that would change are listed) and runs after it on the files
// as they were previewed.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/desktop_task.h"
#include "app/file_count.h"
#include "app/preview_check.h"
#include "app/preview_list.h"
#include "app/task_report.h"
#include "common/types.h"
#include "engine/job.h"
#include "journal/journal_writer.h"

// What the window's inputs make of FIND and REPLACE: with settings.regex,
// FIND compiled as a pattern and REPLACE checked as its template.
struct DesktopPatternCheck {
  std::shared_ptr<const PatternJob> pattern;  // null: a literal block, or a problem
  std::string problem;                        // empty: the job may run
  bool inReplace = false;                     // the problem lies in REPLACE
};
DesktopPatternCheck CheckDesktopPattern(const Settings& settings);

// The job the window's inputs describe (pattern from CheckDesktopPattern),
// with one job at a time.
JobOptions DesktopJobOptions(const Settings& settings, std::shared_ptr<const PatternJob> pattern);

class DesktopJob;

// Test builds put code into the job's thread: at the job's start, and after
// each edit of a file handed to the sinks (the file writer may have written
// part of the file by then). Production builds set none.
struct JobTestHooks {
  std::function<void(const JobOptions& options)> atStart;
  std::function<void(const RewriteTarget& target, const FileEdit& edit, DesktopJob& job)> afterEdit;
};
void SetJobTestHooks(JobTestHooks hooks);

struct DesktopJobSetup {
  JobOptions options;
  // Where the job is recorded; null: it runs unrecorded (a preview always).
  const JournalPlace* journal = nullptr;
  // A preview: the files that would change go here, and nothing is written.
  std::shared_ptr<PreviewList> preview;
  // A job after its preview: only the files of this list, as they were.
  std::shared_ptr<const PreviewList> previewed;
};

class DesktopJob final : public DesktopTask {
 public:
  explicit DesktopJob(DesktopJobSetup setup);
  ~DesktopJob() override;

  void Run() override;
  void Cancel() override;
  TaskProgress Progress() const override;
  std::string Report() const override;

  bool CancelRequested() const { return cancelled_.load(); }
  // After Run.
  const JobResult& Result() const { return result_; }

 private:
  SinkMaker Sinks();
  void OnFileStart(const ListedFile& file);
  void OnEvent(const JobEvent& event);

  DesktopJobSetup setup_;
  std::optional<ReplaceJob> job_;
  std::unique_ptr<JournalWriter> journal_;
  std::unique_ptr<PreviewCheck> check_;
  FileCount count_;
  std::atomic<bool> cancelled_{false};
  std::atomic<uint32_t> filesChanged_{0};
  std::atomic<uint32_t> replacements_{0};
  NamedFiles named_;
  std::shared_ptr<const NativeFolder> folder_;  // the job's thread's: the last file's folder
  mutable std::mutex folderLock_;
  std::string folderPath_;
  JobResult result_;
};
