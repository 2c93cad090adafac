/*
 * Reads a journal file back record by record and folds each whole record into JournalContents, or
 * reads only the first and last records into a JournalSummary. ReadRecord is where every record is
 * checked: its head, that it fits in the file, and the hash in its tail. It keeps at most 1 MiB of
 * each payload for decoding and only hashes the rest, so an intent's large original stays on disk.
 * Apply records where that original starts, and ReadOriginal fetches it later from there.
 */
#include "journal/journal_reader.h"

#include <algorithm>
#include <vector>

#include "journal/content_hash.h"

namespace {

// Payload bytes kept for decoding: every record but an intent is far
// smaller, and an intent's fields come before its original bytes.
constexpr size_t kKeptPayload = size_t{1} << 20;
// The piece in which payload bytes beyond the kept prefix are read, only to be hashed.
constexpr size_t kChunk = size_t{1} << 20;

// A record found whole at start; kept holds just enough of its payload for the Decode functions.
struct Record {
  RecordKind kind{};
  uint64_t start = 0;  // of the head
  uint64_t payloadSize = 0;
  std::string kept;  // the payload's first bytes, up to kKeptPayload
};

// A short read is not an error here: it returns 0 with whole false, which is how a journal cut off
// mid-record ends the reading.
SystemError ReadExactly(const NativeFile& file, uint64_t offset, std::span<char> into,
                        bool& whole) {
  size_t got = 0;
  const SystemError error = ReadFully(file, offset, into, got);
  whole = error == 0 && got == into.size();
  return error;
}

// Reads and checks the record at offset; whole is false when there is no
// whole record there.
SystemError ReadRecord(const NativeFile& file, uint64_t offset, uint64_t fileSize, Record& record,
                       bool& whole) {
  char head[kRecordHead];
  SystemError error = ReadExactly(file, offset, head, whole);
  if (error != 0 || !whole) return error;
  // The size check makes sure head, payload and tail all lie inside the file. The last term makes
  // the result false even when fewer than 32 bytes remain and the subtraction before it wraps.
  whole = ReadRecordHead(head, record.kind, record.payloadSize) &&
          record.payloadSize <= fileSize - offset - kRecordHead - kRecordTail &&
          fileSize - offset >= kRecordHead + kRecordTail;
  if (!whole) return 0;
  record.start = offset;
  ContentHash hash;
  hash.Add(head);
  // For a 3 MiB payload, the first 1 MiB fills kept and the remaining 2 MiB pass through chunk in
  // two 1 MiB reads.
  record.kept.assign(std::min<uint64_t>(record.payloadSize, kKeptPayload), '\0');
  std::vector<char> chunk;
  for (uint64_t done = 0; done < record.payloadSize;) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(kChunk, record.payloadSize - done));
    std::span<char> into;
    // While the kept prefix is not yet full, bytes go straight into it, capped at what is left of
    // it; after that they go into the reused chunk buffer.
    if (done < record.kept.size()) {
      into = {record.kept.data() + done, std::min(size, record.kept.size() - size_t(done))};
    } else {
      chunk.resize(size);
      into = chunk;
    }
    error = ReadExactly(file, offset + kRecordHead + done, into, whole);
    if (error != 0 || !whole) return error;
    hash.Add(into);
    done += into.size();
  }
  char tail[kRecordTail];
  error = ReadExactly(file, offset + kRecordHead + record.payloadSize, tail, whole);
  if (error != 0 || !whole) return error;
  // The tail's first 8 bytes, its copy of the payload length, are hashed too, just as the writer's
  // AppendTail does.
  hash.Add({tail, 8});
  // Comparing the whole rebuilt tail checks both the hash and that the trailing length matches the
  // head's.
  whole = std::string_view(tail, kRecordTail) == RecordTail(record.payloadSize, hash.Value());
  return 0;
}

// The offset just past the record, where the next one would start.
uint64_t RecordEnd(const Record& record) {
  return record.start + kRecordHead + record.payloadSize + kRecordTail;
}

// Applies one whole record; false when its payload does not decode.
bool Apply(const Record& record, JournalContents& contents) {
  // Decodes from the kept prefix only, which is enough because every payload's fields come first.
  switch (record.kind) {
    case RecordKind::Begin:
      contents.hasBegin = DecodeBegin(record.kept, contents.begin);
      return contents.hasBegin;
    case RecordKind::Intent: {
      JournalEntry entry;
      size_t fieldsSize = 0;
      if (!DecodeIntentFields(record.kept, entry.intent, fieldsSize)) return false;
      // An intent's original bytes start right after the head and the decoded fields.
      entry.bytesAt = record.start + kRecordHead + fieldsSize;
      // A later intent with the same sequence replaces the earlier entry, resetting its state to
      // open.
      contents.entries[entry.intent.sequence] = entry;
      return true;
    }
    case RecordKind::Commit: {
      JournalCommit commit;
      if (!DecodeCommit(record.kept, commit)) return false;
      auto found = contents.entries.find(commit.sequence);
      // An outcome for a sequence with no intent before it stops the reading as if the journal
      // ended there.
      if (found == contents.entries.end()) return false;
      found->second.state = EntryState::Committed;
      found->second.commit = commit;
      return true;
    }
    case RecordKind::Untouched: {
      uint32_t sequence = 0;
      if (!DecodeUntouched(record.kept, sequence)) return false;
      auto found = contents.entries.find(sequence);
      if (found == contents.entries.end()) return false;
      found->second.state = EntryState::Untouched;
      return true;
    }
    case RecordKind::End:
      contents.ended = DecodeEnd(record.kept, contents.end);
      return contents.ended;
  }
  // A kind outside the enum also ends the reading.
  return false;
}

SystemError SizeOf(const NativeFile& file, uint64_t& size) {
  FileStamp stamp;
  const SystemError error = StampOf(file, stamp);
  size = stamp.size;
  return error;
}

SystemError CheckSignature(const NativeFile& file, bool& ok) {
  std::string signature(kJournalSignature.size(), '\0');
  const SystemError error = ReadExactly(file, 0, signature, ok);
  ok = ok && signature == kJournalSignature;
  return error;
}

}  // namespace

// Reads records in order until an end record, a record that is not whole, or one that does not
// decode. validLength is advanced only after each record has been applied. Any stop other than a
// failing read returns 0.
SystemError ReadJournal(const NativeFile& file, JournalContents& contents) {
  contents = {};
  uint64_t size = 0;
  bool whole = false;
  SystemError error = SizeOf(file, size);
  if (error == 0) error = CheckSignature(file, whole);
  if (error != 0 || !whole) return error;
  uint64_t at = kJournalSignature.size();
  contents.validLength = at;
  // A job's end is its last record; anything after it is not the job's.
  while (!contents.ended) {
    Record record;
    error = ReadRecord(file, at, size, record, whole);
    if (error != 0 || !whole) return error;
    // Records before a begin are not the job's, so the reading stops on them.
    if (record.kind != RecordKind::Begin && !contents.hasBegin) return 0;
    if (!Apply(record, contents)) return 0;
    at = RecordEnd(record);
    contents.validLength = at;
  }
  return 0;
}

// Reads only the signature, the first record and the final bytes, so listing jobs does not scan
// large originals.
SystemError ReadJournalSummary(const NativeFile& file, JournalSummary& summary) {
  summary = {};
  bool whole = false;
  SystemError error = SizeOf(file, summary.size);
  if (error == 0) error = CheckSignature(file, whole);
  if (error != 0 || !whole) return error;
  Record first;
  error = ReadRecord(file, kJournalSignature.size(), summary.size, first, whole);
  if (error != 0 || !whole || first.kind != RecordKind::Begin) return error;
  summary.hasBegin = DecodeBegin(first.kept, summary.begin);
  char tail[kRecordTail];
  // The file holds at least the signature and a whole first record here, so the subtraction cannot
  // wrap.
  error = ReadExactly(file, summary.size - kRecordTail, tail, whole);
  if (error != 0 || !whole) return error;
  // Only an end record ends a job: a last record of another size (a large
  // intent, say, after a crash) is not read at all.
  const uint64_t payloadSize = FieldReader(tail).U64();
  const uint64_t recordSize = kRecordHead + payloadSize + kRecordTail;
  // The last record must be exactly as long as an encoded end, and must fit after the first record
  // without overlapping it.
  if (payloadSize != EncodeEnd({}).size() || recordSize > summary.size - RecordEnd(first)) return 0;
  Record last;
  error = ReadRecord(file, summary.size - recordSize, summary.size, last, whole);
  if (error != 0 || !whole || last.kind != RecordKind::End) return error;
  summary.ended = DecodeEnd(last.kept, summary.end);
  return 0;
}

// Reads intent.before.size bytes from bytesAt; a file cut before their end gives false.
bool ReadOriginal(const NativeFile& file, const JournalEntry& entry, std::string& bytes) {
  bytes.assign(entry.intent.before.size, '\0');
  bool whole = false;
  return ReadExactly(file, entry.bytesAt, bytes, whole) == 0 && whole;
}
