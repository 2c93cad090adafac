// The journal from the command line: recording a job, naming the jobs that
// died, and --undo, --history and --forget.
#pragma once

#include <memory>
#include <string>

#include "cli/cli_options.h"
#include "cli/job_setup.h"
#include "engine/job.h"
#include "journal/journal_writer.h"

// Jobs kept in the journal folder, however small.
inline constexpr size_t kJournalJobs = 20;

// Finds the journal folder for options; empty on success, else why not.
std::string OpenJournal(const CliOptions& options, JournalPlace& place);

// Tells on stderr of every job that died before it finished, and how to
// take it back.
void NameUnfinishedJobs(const std::string& folder);

// The journal of the job that inputs describe, created at its first file.
std::unique_ptr<JournalWriter> StartJournal(const CliOptions& options, const JobInputs& inputs,
                                            const JournalPlace& place);

// Each parallel job's sink: the journal, then the file writer.
SinkMaker JournalSinks(JournalWriter& journal, const CliOptions& options, size_t rootLength);

// Ends the job's journal and drops the oldest jobs beyond the limits.
void EndJournal(JournalWriter& journal, const JobResult& result, const JournalPlace& place);

// --undo, --history, --forget: the exit status.
int RunJournalAction(const CliOptions& options);
