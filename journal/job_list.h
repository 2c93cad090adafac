// The jobs a journal folder holds, as a history lists them and as the next
// start looks for jobs that died.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal_format.h"

enum class JobState : uint8_t {
  Running,         // its journal is locked: a job or its undo runs now
  Unfinished,      // no end record and nobody holds it: the job died
  Done,            // ended after searching every file
  Stopped,         // ended early (Ctrl-C, a signal, Cancel): what was done is recorded
  Undone,          // taken back
  PartlyUndone,    // an undo stopped, or could not put every file back: undo again
  UndoUnfinished,  // an undo of it died before it ended
};

struct JobInfo {
  uint64_t number = 0;
  JournalBegin begin;
  JobState state = JobState::Done;
  uint32_t filesChanged = 0;
  uint64_t bytes = 0;  // of its journal and its undo's
};

// Every job with a readable begin record, oldest first.
std::vector<JobInfo> ListJobs(const std::string& folder);

// The job a plain undo takes back: the newest not taken back yet (running
// ones included, so that an undo while one runs is refused, not misdirected).
const JobInfo* LastUndoable(const std::vector<JobInfo>& jobs);

// Jobs whose state asks the user to act: they died, or their undo did.
bool NeedsRecovery(JobState state);

// Removes the oldest jobs until at most keep remain and they hold at most
// limit bytes. Running jobs and jobs that need recovery stay.
void PruneJobs(const std::string& folder, size_t keep, uint64_t limit);

// Removes job number's journals. Empty on success, else why not.
std::string ForgetJob(const std::string& folder, uint64_t number);
