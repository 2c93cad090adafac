// Taking a job back: every file the job wrote gets its original bytes and
// modification time again, but only while it is still the file the job left
// (the same file by identity, its content hashing as recorded). A file the
// job died writing has no recorded outcome; it is put back whenever its
// identity matches, since it may be torn.
//
// The undo is a job of its own: the bytes it replaces go into the undo's
// journal first, so that an undo that dies is finished by the next one and
// never loses what it was replacing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/job.h"
#include "journal/journal_writer.h"

struct UndoEvent {
  std::string_view path;
  bool restored;            // else left alone
  std::string_view reason;  // why it was left alone
};

using UndoEventHandler = std::function<void(const UndoEvent&)>;

enum class UndoStatus : uint8_t {
  Done,           // every file restored or named
  Stopped,        // stopped between files; the next undo goes on
  AlreadyUndone,  // taken back before: nothing done
  Running,        // the job or an undo of it runs now: nothing done
  Unreadable,     // no such job, or its journal cannot be read
};

struct UndoResult {
  UndoStatus status = UndoStatus::Done;
  uint32_t restored = 0;
  uint32_t leftAlone = 0;
};

// Files above streamAbove (before the job or now) are compared and put back
// in pieces, never held whole.
UndoResult UndoJob(const JournalPlace& place, uint64_t number, const UndoEventHandler& onEvent,
                   const std::atomic<bool>* stopRequest, uint64_t streamAbove = kStreamAbove);
