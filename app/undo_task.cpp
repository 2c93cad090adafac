/*
 * Takes journal jobs back one after another, tallying each file put back or left alone in atomic
 * counters that Progress can read while the run goes on. Run checks the cancel flag before each
 * job, and TakeBack passes the same flag into UndoJob, so a cancel can land between jobs or inside
 * one. The folder under way is shared with Progress under folderLock_, while the per-job lines,
 * the stopped flag and the named files feed Report.
 */
#include "app/undo_task.h"

#include "journal/undo.h"

namespace {

// Outcomes that took nothing back return at once; Done and Stopped fall through to the counts,
// e.g. Stopped with 3 restored and 1 left alone gives "Job 7 partly taken back: 3 files put back,
// 1 left alone."
std::string JobLine(uint64_t number, const UndoResult& result) {
  const std::string job = "Job " + std::to_string(number);
  switch (result.status) {
    case UndoStatus::Running:
      return job + " is still running; it is not taken back.";
    case UndoStatus::AlreadyUndone:
      return job + " was taken back already.";
    case UndoStatus::Unreadable:
      return job + " is not in the journal.";
    case UndoStatus::Done:
    case UndoStatus::Stopped:
      break;
  }
  return job + (result.status == UndoStatus::Stopped ? " partly taken back: " : " taken back: ") +
         std::to_string(result.restored) + " files put back, " + std::to_string(result.leftAlone) +
         " left alone.";
}

}  // namespace

UndoTask::UndoTask(JournalPlace place, std::vector<JobInfo> jobs)
    : place_(std::move(place)), jobs_(std::move(jobs)) {
  // The sum over all jobs is Progress's total.
  for (const JobInfo& job : jobs_) total_ += job.filesChanged;
}

void UndoTask::Run() {
  for (const JobInfo& job : jobs_) {
    // Catches a cancel between jobs; one that lands during the last job is caught only in
    // TakeBack.
    stopped_ = cancelled_.load();
    if (stopped_) return;
    TakeBack(job);
  }
}

void UndoTask::TakeBack(const JobInfo& job) {
  {
    std::lock_guard guard(folderLock_);
    // Written under the lock because Progress copies it from another thread.
    folder_ = job.begin.root;
  }
  const UndoResult result = UndoJob(
      place_, job.number,
      [this](const UndoEvent& event) {
        // Each event bumps exactly one counter; a file left alone is also recorded with its reason
        // for the report.
        ++(event.restored ? restored_ : leftAlone_);
        if (!event.restored) named_.Add(event.path, event.reason);
      },
      &cancelled_);
  // Once true it stays true; a job counts as stopped only if UndoJob stopped and the cancel flag
  // is set.
  stopped_ = stopped_ || (result.status == UndoStatus::Stopped && cancelled_.load());
  if (!lines_.empty()) lines_ += '\n';
  lines_ += JobLine(job.number, result);
}

TaskProgress UndoTask::Progress() const {
  TaskProgress progress;
  const uint32_t restored = restored_.load();
  const uint32_t leftAlone = leftAlone_.load();
  progress.done = restored + leftAlone;
  progress.total = total_;
  progress.counts =
      std::to_string(restored) + " files put back, " + std::to_string(leftAlone) + " left alone";
  std::lock_guard guard(folderLock_);
  progress.folder = folder_;
  return progress;
}

std::string UndoTask::Report() const {
  std::string text = lines_;
  // The cancelled line follows every job's line.
  if (stopped_) text.append("\n").append(kUndoCancelledLine);
  return WithNamedFiles(std::move(text), named_);
}
