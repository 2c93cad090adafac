// The job of the Linux desktop program: the careful walk and rewrite of the
// command line, on the window's thread, with the window's inputs and counts.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/types.h"

// The arguments and counts of RunReplaceJob, so that the window can run
// either. Each job is recorded in the journal (see OpenDesktopJournal). A request to end the
// process (SIGINT, SIGTERM, SIGHUP) that comes during the job lets the file being written finish,
// starts no other, and then ends the process as the request would have.
void RunDesktopJob(std::span<const char> path, std::span<const char> mask,
                   std::span<const char> find, std::span<const char> replace, uint8_t casesensitive,
                   uint8_t subdir, uint32_t& filesFound, uint32_t& filesChanged,
                   uint32_t& replacements);

// Whether the window's inputs make a job: the problem with a pattern or its
// template, and whether it lies in REPLACE.
struct DesktopPatternCheck {
  std::string problem;  // empty: the job may run
  bool inReplace = false;
};

// With settings.regex, compiles FIND and checks REPLACE against it for the
// jobs RunDesktopJob runs from now on; without, those jobs replace literal
// blocks.
DesktopPatternCheck UseDesktopPattern(const Settings& settings);

// What the desktop program learns of its journal at start.
struct DesktopJournalStart {
  std::string problem;      // why jobs cannot be recorded; empty when they are
  bool unfinished = false;  // an earlier job or undo died before it ended
};

// Finds the journal folder for every later job of RunDesktopJob, which keeps
// at most limit bytes. Without a folder, jobs run unrecorded.
DesktopJournalStart OpenDesktopJournal(uint64_t limit);
