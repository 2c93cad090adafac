/*
 * Tells each job's state, size and changed-file count from its journal and, when present, its undo
 * journal. A journal whose lock this process cannot take is held by another open file and reads as
 * Running. ListJobs feeds LastUndoable and PruneJobs. ForgetJob removes the undo journal before
 * the job's own.
 */
#include "journal/job_list.h"

#include "fs/own_file.h"
#include "journal/journal_folder.h"
#include "journal/journal_reader.h"

namespace {

// Opens a journal and tells whether another open file holds its lock. The
// lock taken here to find out goes when file closes.
bool OpenUnheld(const std::string& path, NativeFile& file, bool& held) {
  if (OpenOwnFile(path, FileAccess::Read, file) != 0) return false;
  bool locked = false;
  // locked reports that this call got the lock; held means the try worked but someone else has it.
  // A failed try counts as not held.
  held = TryLockFile(file, locked) == 0 && !locked;
  return true;
}

uint32_t WrittenFiles(const NativeFile& file) {
  JournalContents contents;
  // ReadJournal's result is ignored, so the count comes from whatever entries contents holds
  // afterwards.
  ReadJournal(file, contents);
  uint32_t written = 0;
  for (const auto& [sequence, entry] : contents.entries) {
    if (entry.state != EntryState::Untouched) ++written;
  }
  return written;
}

void ApplyUndoState(const std::string& folder, JobInfo& job) {
  NativeFile file;
  bool held = false;
  // An undo journal that is missing or cannot be opened leaves the job's own state as it was.
  if (!OpenUnheld(UndoJournalPath(folder, job.number), file, held)) return;
  JournalSummary undo;
  ReadJournalSummary(file, undo);
  // The undo's size is added, so pruning weighs both files of a job.
  job.bytes += undo.size;
  if (held) {
    job.state = JobState::Running;
  } else {
    const bool stopped = undo.ended && undo.end.stopped;
    // The undo's state replaces the job's: no end record gives UndoUnfinished, ended but stopped
    // gives PartlyUndone, otherwise Undone.
    job.state = !undo.ended ? JobState::UndoUnfinished
                : stopped   ? JobState::PartlyUndone
                            : JobState::Undone;
  }
}

bool ReadJob(const std::string& folder, uint64_t number, JobInfo& job) {
  NativeFile file;
  bool held = false;
  if (!OpenUnheld(JobJournalPath(folder, number), file, held)) return false;
  JournalSummary summary;
  // An unreadable journal, or one without a begin record, is left out of the list.
  if (ReadJournalSummary(file, summary) != 0 || !summary.hasBegin) return false;
  job.number = number;
  job.begin = summary.begin;
  job.bytes = summary.size;
  // A held journal reads as Running, and its undo journal is not consulted.
  if (held) {
    job.state = JobState::Running;
    return true;
  }
  if (summary.ended) {
    job.state = summary.end.stopped ? JobState::Stopped : JobState::Done;
    job.filesChanged = summary.end.filesChanged;
  } else {
    job.state = JobState::Unfinished;
    // With no end record, the changed count is rebuilt by counting the entries that are not
    // Untouched.
    job.filesChanged = WrittenFiles(file);
  }
  ApplyUndoState(folder, job);
  return true;
}

}  // namespace

std::vector<JobInfo> ListJobs(const std::string& folder) {
  std::vector<JobInfo> jobs;
  for (uint64_t number : JobNumbers(folder)) {
    JobInfo job;
    if (ReadJob(folder, number, job)) jobs.push_back(job);
  }
  return jobs;
}

const JobInfo* LastUndoable(const std::vector<JobInfo>& jobs) {
  for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
    // Scans newest first and returns the first job not Undone, Running and PartlyUndone included.
    // Returns null when the list is empty or every job is Undone.
    if (job->state != JobState::Undone) return &*job;
  }
  return nullptr;
}

bool NeedsRecovery(JobState state) {
  return state == JobState::Unfinished || state == JobState::UndoUnfinished;
}

void PruneJobs(const std::string& folder, size_t keep, uint64_t limit) {
  std::vector<JobInfo> jobs = ListJobs(folder);
  uint64_t total = 0;
  for (const JobInfo& job : jobs) total += job.bytes;
  size_t count = jobs.size();
  for (const JobInfo& job : jobs) {
    // Checked before each job, oldest first, so removal stops once both count and bytes fit.
    // Example: keep 3, five small jobs, none running: the two oldest go. Jobs that are skipped may
    // leave the folder still over.
    if (count <= keep && total <= limit) return;
    if (job.state == JobState::Running || NeedsRecovery(job.state)) continue;
    // A job that ForgetJob refuses keeps its bytes and its place in the count.
    if (!ForgetJob(folder, job.number).empty()) continue;
    total -= job.bytes;
    --count;
  }
}

// The undo's journal goes first: a job without it reads as not taken back,
// which is true of what is left.
std::string ForgetJob(const std::string& folder, uint64_t number) {
  NativeFile file;
  bool held = false;
  const std::string path = JobJournalPath(folder, number);
  if (!OpenUnheld(path, file, held)) return "there is no job " + std::to_string(number);
  if (held) return "job " + std::to_string(number) + " is running; it is not forgotten";
  // Closing drops the lock OpenUnheld took before the files are removed.
  file.Close();
  // Its error is ignored, since a job that was never undone has no undo journal.
  RemoveOwnFile(UndoJournalPath(folder, number));
  const SystemError error = RemoveOwnFile(path);
  if (error != 0) return path + " cannot be removed: " + DescribeSystemError(error);
  return {};
}
