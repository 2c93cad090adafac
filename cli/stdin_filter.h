// PATH "-": the job as a filter. Standard input is read whole, searched as a
// file is, and written to standard output with every match replaced; every
// other byte is copied as it is, on Windows too. Nothing is recorded in the
// journal; the report goes to stderr.
#pragma once

#include "cli/cli_options.h"
#include "cli/job_setup.h"

// The exit status: 0, 1 when the input went through unchanged because the
// pattern was too costly or standard output could not be written, 2 when
// standard input could not be read.
int RunStdinFilter(const CliOptions& options, const JobInputs& inputs);
