// One previewed file's part of the patch, made again by the same rewrite the
// preview ran (the job's scan into the preview's sink), so that only the
// file being shown or saved is ever held in memory. The file must still be
// the one previewed.
#pragma once

#include <string>

#include "app/preview_list.h"
#include "engine/job.h"

struct FileDiff {
  std::string part;     // git's unified diff of the file, as vornalt-cli --preview writes it
  std::string problem;  // otherwise why there is none ("changed since the preview; left alone")
};

FileDiff DiffOfPreviewed(const JobOptions& options, const PreviewEntry& entry);
