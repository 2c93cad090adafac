// A replacement job recorded in the journal, the same way for the command
// line and the desktop program: the journal made from the job's options, the
// sinks that record each file before the file writer touches it, and the
// end that closes the journal and keeps the folder within its limits.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/job.h"
#include "journal/journal_limit.h"
#include "journal/journal_sink.h"
#include "journal/journal_writer.h"

// The journal of the job options describe (its folder recorded as an
// absolute path), created at its first file.
std::unique_ptr<JournalWriter> StartJobJournal(const JournalPlace& place,
                                               const JobOptions& options);

// Each parallel job's sink: the journal, then the file writer.
SinkMaker JournalSinks(JournalWriter& journal, const JournalPlace& place, const JobOptions& options,
                       NotUndoableHandler notUndoable);

// Records the job's end and drops the oldest jobs beyond the limits.
SystemError EndJobJournal(JournalWriter& journal, const JobResult& result,
                          const JournalPlace& place);
