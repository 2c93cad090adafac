// Turns parsed options into the job's inputs: reads block files, decodes
// escapes and checks every input before a single file is touched.
#pragma once

#include <memory>
#include <string>

#include "cli/cli_options.h"
#include "common/types.h"
#include "engine/pattern_job.h"

// Longest find or replace block, in bytes: what the dialog holds.
inline constexpr uint32_t kMaxBlockBytes = kTextChars;

struct JobInputs {
  std::string find;
  std::string replace;
  char path[kPathCapacity];
  char mask[kPathCapacity];
  std::shared_ptr<const PatternJob> pattern;  // with -E
};

// Empty on success; otherwise the message that explains why the job cannot run.
std::string PrepareJob(const CliOptions& options, JobInputs& inputs);
