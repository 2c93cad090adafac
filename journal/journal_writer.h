// Appends a job's records to its journal, from any number of threads. The
// journal file is created at the first intent, so a job that rewrites
// nothing leaves no journal, and it stays locked while this writer lives:
// an unfinished journal that nobody holds is a job that died.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "fs/native_file.h"
#include "journal/content_hash.h"
#include "journal/journal_format.h"

struct JournalPlace {
  std::string folder;    // from PrepareJournalFolder
  bool durable = false;  // force each intent to the disk before its file is touched
  uint64_t limit = 0;    // most bytes one journal may hold
};

class JournalWriter {
 public:
  // A job's journal, numbered after the last one in the folder.
  JournalWriter(JournalPlace place, JournalBegin begin);
  // The journal of the undo of job begin.number: appended to when it exists.
  static JournalWriter ForUndo(JournalPlace place, JournalBegin begin);
  ~JournalWriter();
  JournalWriter(JournalWriter&&) = delete;

  // Records that the file at path (relative to the root) is about to be
  // written. Its original goes in unless the journal would outgrow its
  // limit; kept tells which. Nothing of the file may be touched unless this
  // returns 0.
  SystemError Intent(std::string_view path, const FileStamp& before, std::span<const char> original,
                     uint32_t& sequence, bool& kept);
  // The same for a file too large to hold: its original, size bytes, is
  // copied into the record from source piece by piece, hashed as it goes.
  // When it is kept, at tells where it lies in File(); whole is false (and
  // nothing is recorded) when source ended early.
  SystemError IntentStreamed(std::string_view path, const FileStamp& before,
                             const NativeFile& source, uint64_t size, uint32_t& sequence,
                             bool& kept, uint64_t& at, bool& whole);
  // The same for an undo, under the sequence the file has in the job.
  SystemError IntentFor(uint32_t sequence, std::string_view path, const FileStamp& before,
                        std::span<const char> original);
  // And for an undo of a file too large to hold, as IntentStreamed.
  SystemError IntentForStreamed(uint32_t sequence, std::string_view path, const FileStamp& before,
                                const NativeFile& source, uint64_t size, uint64_t& at, bool& whole);
  SystemError Commit(uint32_t sequence, const FileStamp& after, uint64_t contentHash);
  SystemError Untouched(uint32_t sequence);
  // The last record; a job's journal in which no file was written is removed.
  SystemError End(const JournalEnd& end);

  // The job's number once its journal exists, else 0.
  uint64_t Number() const { return begin_.number; }
  // The journal file, for reading back the originals it holds while the
  // job runs (records are never rewritten once appended).
  const NativeFile& File() const { return file_; }

 private:
  JournalWriter(JournalPlace place, JournalBegin begin, std::string fixedPath);
  SystemError OpenLocked();
  SystemError CreateNumbered();
  SystemError OpenFixed();
  SystemError StartFile();
  SystemError AppendIntent(const JournalIntent& intent, std::span<const char> original);
  SystemError Append(RecordKind kind, std::string_view fields, std::span<const char> bytes);
  SystemError AppendIntentFrom(const JournalIntent& intent, const NativeFile& source, uint64_t size,
                               uint64_t& at, bool& whole);
  SystemError AppendFrom(RecordKind kind, std::string_view fields, const NativeFile& source,
                         uint64_t size, bool& whole);
  SystemError AppendTail(uint64_t payloadSize, ContentHash& hash, uint64_t tailAt);

  std::mutex lock_;
  JournalPlace place_;
  JournalBegin begin_;
  std::string path_;
  bool fixed_;  // path_ is given (an undo's journal), not numbered
  NativeFile file_;
  uint64_t end_ = 0;  // where the next record goes
  uint32_t nextSequence_ = 0;
  uint32_t written_ = 0;  // files committed or possibly torn
  SystemError openError_ = 0;
  bool opened_ = false;
};
