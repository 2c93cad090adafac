// Turns parsed options into the job's inputs: reads block files, decodes
// escapes and checks every input before a single file is touched.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "common/types.h"

// Longest find or replace block, in bytes: what the dialog holds.
inline constexpr uint32_t kMaxBlockBytes = kTextChars;

struct JobInputs {
  std::string find;
  std::string replace;
  std::string path;
  std::vector<std::string> masks;     // at least one
  std::vector<std::string> excludes;  // perhaps none
};

// Empty on success; otherwise the message that explains why the job cannot run.
std::string PrepareJob(const CliOptions& options, JobInputs& inputs);
