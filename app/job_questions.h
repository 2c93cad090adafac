// The questions the desktop program asks before it takes jobs back: which
// job Undo would take back, and at start, whether to take back the jobs
// that did not finish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/hidden_copy.h"
#include "journal/job_list.h"

// "Take back this job?" with the job's date, folder, find text (shortened)
// and the files it changed.
std::string UndoQuestion(const JobInfo& job);

// The jobs that died, or whose undo died, newest first: the order in which
// they are taken back, so that a file two of them changed gets the content
// it had before the older one.
struct Recovery {
  std::vector<JobInfo> jobs;
  uint32_t files = 0;    // the files they wrote, or were writing when they died
  bool jobDied = false;  // one of them is a job, not only an undo
};
Recovery FindRecovery(const std::vector<JobInfo>& jobs);

// "An earlier job did not finish (N files). Take it back now?"
std::string RecoveryQuestion(const Recovery& recovery);

// "A job died while rewriting FILE: its original is kept whole in COPY..."
// for each hidden copy a job that died left beside its file; empty when
// there is none.
std::string LeftCopiesNotice(const std::vector<LeftCopy>& copies);
