// The journal of the desktop program: found once at start, it records every
// job of the run, and it is where Undo and the recovery at start find the
// jobs to take back.
#pragma once

#include <cstdint>
#include <string>

#include "journal/journal_writer.h"

// Finds the journal folder, whose jobs keep at most limit bytes. Empty, or
// why jobs cannot be recorded; they then run unrecorded.
std::string OpenDesktopJournal(uint64_t limit);

// The place of the journal, or null when jobs run unrecorded.
const JournalPlace* DesktopJournal();
