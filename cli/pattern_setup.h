// The command line's part of a pattern job (-E) and of the jobs that read no
// folder (--files-from, PATH "-").
#pragma once

#include <string>

#include "cli/cli_options.h"
#include "cli/job_setup.h"

// With -E: FIND compiled and REPLACE checked against it into inputs.pattern.
// Empty, or the problem that makes it bad usage.
std::string PreparePattern(const CliOptions& options, JobInputs& inputs);

// The files come from a list or the job reads stdin: PATH names no folder.
bool ReadsNoFolder(const CliOptions& options);
// PATH "-".
bool FiltersStdin(const CliOptions& options);
// Empty, or why options that need files do not go with PATH "-".
std::string CheckStdinFilter(const CliOptions& options);
