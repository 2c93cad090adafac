// The journal from the command line: recording a job, naming the jobs that
// died, and --undo, --history and --forget.
#pragma once

#include <memory>
#include <string>

#include "cli/cli_options.h"
#include "engine/job.h"
#include "journal/journal_writer.h"

// The journal of one job of the command line.
class CliJournal {
 public:
  // Finds the journal folder, names the jobs there that died, and makes the
  // job's journal; empty, or why the job cannot be recorded.
  std::string Open(const CliOptions& options, const JobOptions& job);
  bool IsOpen() const { return writer_ != nullptr; }
  // The sinks that record each file before the file writer touches it.
  SinkMaker Sinks() const { return sinks_; }
  // Records the job's end; tells on stderr when it cannot.
  void End(const JobResult& result);

 private:
  JournalPlace place_;
  std::unique_ptr<JournalWriter> writer_;
  SinkMaker sinks_;
};

// Names on stderr the hidden copies of files that a job died rewriting, and
// gives the folder where this job notes its own (empty when there is none,
// which does not keep the job from running).
std::string PrepareCopyNotes();

// --undo, --history, --forget: the exit status.
int RunJournalAction(const CliOptions& options);
