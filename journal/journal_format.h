// The job journal's format. A journal is one file per job: a text line that
// names the format, then records, appended one after another and never
// rewritten. Each record is
//
//   magic (4 bytes) | kind (1) | zero (3) | payload length (8) | payload |
//   payload length (8) | XXH3-64 of every byte of the record before it (8)
//
// with numbers little-endian. The length at the end lets a reader find the
// last record from the file's end; the hash lets it tell a whole record
// from one cut short by a crash at any byte, where reading stops.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fs/file_identity.h"

inline constexpr std::string_view kJournalSignature = "vornalt job journal, format 1\n";
inline constexpr uint32_t kRecordMagic = 0x524A4D51;  // "QMJR"
inline constexpr size_t kRecordHead = 16;
inline constexpr size_t kRecordTail = 16;

enum class RecordKind : uint8_t {
  Begin = 1,      // the job: what, where, when
  Intent = 2,     // a file about to be written, with its original bytes
  Commit = 3,     // that file written, with a hash of its new content
  Untouched = 4,  // that file left as it was after all
  End = 5,        // the job finished or was stopped, with its counts
};

enum class JournalKind : uint8_t { Job = 0, Undo = 1 };

struct JournalBegin {
  JournalKind kind = JournalKind::Job;
  uint64_t number = 0;    // the job's number (for an undo: the job it takes back)
  int64_t startedAt = 0;  // seconds since 1970
  std::string root;       // absolute, ending in the separator
  std::string find;
  std::string replace;
  std::string mask;
  uint8_t flags = 0;  // JournalFlag bits
};

// kPattern: find is a regular expression and replace its template.
enum JournalFlag : uint8_t { kCaseSensitive = 1, kRecursive = 2, kFollowLinks = 4, kPattern = 8 };

struct JournalIntent {
  uint32_t sequence = 0;  // the file's number within the job
  std::string path;       // relative to the job's root
  FileStamp before;       // as the job read it
  bool kept = false;      // the original bytes follow (false: not undoable)
};

struct JournalCommit {
  uint32_t sequence = 0;
  FileStamp after;           // identity, size and modification time once written
  uint64_t contentHash = 0;  // XXH3-64 of the new content
};

struct JournalEnd {
  bool stopped = false;  // stopped before every file was searched
  uint32_t filesFound = 0;
  uint32_t filesChanged = 0;
  uint32_t replacements = 0;
};

// Payload fields: fixed-size numbers and length-prefixed texts.
class FieldWriter {
 public:
  explicit FieldWriter(std::string& out) : out_(out) {}
  void U8(uint8_t value) { Number(value, 1); }
  void U32(uint32_t value) { Number(value, 4); }
  void U64(uint64_t value) { Number(value, 8); }
  void Text(std::string_view text);
  void Stamp(const FileStamp& stamp);

 private:
  void Number(uint64_t value, size_t bytes);
  std::string& out_;
};

// Reads fields; once a field does not fit, every later one reads as zero and
// Ok() stays false.
class FieldReader {
 public:
  explicit FieldReader(std::span<const char> in) : in_(in) {}
  uint8_t U8() { return static_cast<uint8_t>(Number(1)); }
  uint32_t U32() { return static_cast<uint32_t>(Number(4)); }
  uint64_t U64() { return Number(8); }
  std::string Text();
  FileStamp Stamp();
  bool Ok() const { return ok_; }
  size_t Consumed() const { return at_; }

 private:
  uint64_t Number(size_t bytes);
  std::span<const char> in_;
  size_t at_ = 0;
  bool ok_ = true;
};

std::string EncodeBegin(const JournalBegin& begin);
std::string EncodeIntentFields(const JournalIntent& intent);
std::string EncodeCommit(const JournalCommit& commit);
std::string EncodeUntouched(uint32_t sequence);
std::string EncodeEnd(const JournalEnd& end);

bool DecodeBegin(std::span<const char> payload, JournalBegin& begin);
// The fields of an intent; the original bytes are the rest of the payload.
bool DecodeIntentFields(std::span<const char> payload, JournalIntent& intent, size_t& fieldsSize);
bool DecodeCommit(std::span<const char> payload, JournalCommit& commit);
bool DecodeUntouched(std::span<const char> payload, uint32_t& sequence);
bool DecodeEnd(std::span<const char> payload, JournalEnd& end);

// The head of a record, and its tail given the hash of head and payload.
std::string RecordHead(RecordKind kind, uint64_t payloadSize);
std::string RecordTail(uint64_t payloadSize, uint64_t hash);
// Checks a record's head; gives its kind and payload size.
bool ReadRecordHead(std::span<const char> head, RecordKind& kind, uint64_t& payloadSize);
