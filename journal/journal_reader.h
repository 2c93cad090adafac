// Reading a journal back: every whole record, up to the first one a crash
// cut short.
#pragma once

#include <map>
#include <string>

#include "fs/native_file.h"
#include "journal/journal_format.h"

enum class EntryState : uint8_t {
  Open,       // an intent without an outcome: the file may be half written
  Committed,  // written; commit tells what it became
  Untouched,  // left as it was
};

// One file of the job: its latest intent and what became of it.
struct JournalEntry {
  JournalIntent intent;
  uint64_t bytesAt = 0;  // where its original bytes start in the journal file
  EntryState state = EntryState::Open;
  JournalCommit commit;
};

struct JournalContents {
  bool hasBegin = false;
  JournalBegin begin;
  std::map<uint32_t, JournalEntry> entries;  // by sequence
  bool ended = false;
  JournalEnd end;
  uint64_t validLength = 0;  // the bytes up to the end of the last whole record
};

// Reads every whole record of the journal. Only a failing read is an error:
// a torn or foreign tail just ends what is read.
SystemError ReadJournal(const NativeFile& file, JournalContents& contents);

// What a list of jobs needs without reading every original: the begin
// record, and whether the last record ends the job.
struct JournalSummary {
  bool hasBegin = false;
  JournalBegin begin;
  bool ended = false;
  JournalEnd end;
  uint64_t size = 0;
};

SystemError ReadJournalSummary(const NativeFile& file, JournalSummary& summary);

// The original bytes of entry, read from the journal file; false when they
// cannot be read whole.
bool ReadOriginal(const NativeFile& file, const JournalEntry& entry, std::string& bytes);
