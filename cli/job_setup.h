// Turns parsed options into the job's inputs: reads block files, decodes
// escapes and checks every input before a single file is touched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "common/types.h"
#include "engine/pattern_job.h"

// Longest find or replace block, in bytes: what the dialog holds.
inline constexpr uint32_t kMaxBlockBytes = kTextChars;

struct JobInputs {
  std::string find;
  std::string replace;
  std::string path;                   // empty when no folder is read (--files-from, PATH "-")
  std::vector<std::string> masks;     // at least one
  std::vector<std::string> excludes;  // perhaps none
  std::shared_ptr<const PatternJob> pattern;  // with -E
};

// Empty on success; otherwise the message that explains why the job cannot run.
std::string PrepareJob(const CliOptions& options, JobInputs& inputs);
