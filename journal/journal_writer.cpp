/*
 * Writes a job's journal by appending records at end_ under a mutex. OpenLocked creates the file
 * on first use, with the next free job number, or for an undo at its fixed path. Each append
 * writes head and payload, then a tail whose hash covers them, and moves end_ only once the tail
 * is written; a failed append cuts the file back to end_. An intent carries its original bytes
 * only while the record fits within the byte limit. written_ counts intents not later marked
 * untouched; when it is zero, End removes a numbered journal, otherwise End appends the end record
 * and closes the file.
 */
#include "journal/journal_writer.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "fs/own_file.h"
#include "journal/content_hash.h"
#include "journal/journal_folder.h"
#include "journal/journal_reader.h"

namespace {

// Two processes may pick the same next number; the loser takes the next.
constexpr int kCreateAttempts = 64;
// The piece in which a large original goes from its file to the journal.
constexpr size_t kCopyPiece = size_t{1} << 20;

// A name that opens for reading counts as taken, which tells a lost race for a number apart from
// other create errors.
bool AlreadyExists(const std::string& path) {
  NativeFile probe;
  return OpenOwnFile(path, FileAccess::Read, probe) == 0;
}

}  // namespace

JournalWriter::JournalWriter(JournalPlace place, JournalBegin begin)
    : JournalWriter(std::move(place), std::move(begin), {}) {}

JournalWriter::JournalWriter(JournalPlace place, JournalBegin begin, std::string fixedPath)
    : place_(std::move(place)),
      begin_(std::move(begin)),
      path_(std::move(fixedPath)),
      fixed_(!path_.empty()) {
  // A numbered job gets its number only when its file is created, so any number passed in is
  // dropped.
  if (!fixed_) begin_.number = 0;
}

// An undo writes to a path derived from the number of the job it takes back, with no limit, so
// every original it replaces is kept.
JournalWriter JournalWriter::ForUndo(JournalPlace place, JournalBegin begin) {
  begin.kind = JournalKind::Undo;
  std::string path = UndoJournalPath(place.folder, begin.number);
  place.limit = std::numeric_limits<uint64_t>::max();
  return JournalWriter(std::move(place), std::move(begin), std::move(path));
}

JournalWriter::~JournalWriter() = default;

SystemError JournalWriter::Intent(std::string_view path, const FileStamp& before,
                                  std::span<const char> original, uint32_t& sequence, bool& kept) {
  std::lock_guard guard(lock_);
  const SystemError error = OpenLocked();
  if (error != 0) return error;
  JournalIntent intent{nextSequence_, std::string(path), before, true};
  // The full record size decides whether the original fits: with end_ at 200, fields of 40 and a
  // 100-byte original, 200 + 16 + 40 + 100 + 16 = 372 fits a 4096 limit.
  const uint64_t size =
      kRecordHead + EncodeIntentFields(intent).size() + original.size() + kRecordTail;
  kept = end_ + size <= place_.limit;
  intent.kept = kept;
  const SystemError appended = AppendIntent(intent, kept ? original : std::span<const char>());
  // The sequence is used up only when the record was written, so a failed intent leaves the number
  // for the next file.
  if (appended == 0) sequence = nextSequence_++;
  return appended;
}

SystemError JournalWriter::IntentStreamed(std::string_view path, const FileStamp& before,
                                          const NativeFile& source, uint64_t size,
                                          uint32_t& sequence, bool& kept, uint64_t& at,
                                          bool& whole) {
  std::lock_guard guard(lock_);
  whole = true;
  SystemError error = OpenLocked();
  if (error != 0) return error;
  JournalIntent intent{nextSequence_, std::string(path), before, true};
  const std::string fields = EncodeIntentFields(intent);
  kept = end_ + kRecordHead + fields.size() + size + kRecordTail <= place_.limit;
  if (!kept) {
    intent.kept = false;
    error = AppendIntent(intent, {});
  } else {
    error = AppendIntentFrom(intent, source, size, at, whole);
  }
  // A source shorter than size leaves no record and no sequence consumed, and the caller sees
  // whole false.
  if (error == 0 && whole) sequence = nextSequence_++;
  return error;
}

SystemError JournalWriter::IntentForStreamed(uint32_t sequence, std::string_view path,
                                             const FileStamp& before, const NativeFile& source,
                                             uint64_t size, uint64_t& at, bool& whole) {
  std::lock_guard guard(lock_);
  whole = true;
  const SystemError error = OpenLocked();
  if (error != 0) return error;
  // The caller supplies the sequence, and the original is always copied, with no limit check.
  return AppendIntentFrom({sequence, std::string(path), before, true}, source, size, at, whole);
}

SystemError JournalWriter::AppendIntentFrom(const JournalIntent& intent, const NativeFile& source,
                                            uint64_t size, uint64_t& at, bool& whole) {
  const std::string fields = EncodeIntentFields(intent);
  // at is where the original bytes will start, taken before AppendFrom moves end_.
  at = end_ + kRecordHead + fields.size();
  SystemError error = AppendFrom(RecordKind::Intent, fields, source, size, whole);
  if (error == 0 && whole && place_.durable) error = SyncFile(file_);
  if (error == 0 && whole) ++written_;
  return error;
}

SystemError JournalWriter::IntentFor(uint32_t sequence, std::string_view path,
                                     const FileStamp& before, std::span<const char> original) {
  std::lock_guard guard(lock_);
  const SystemError error = OpenLocked();
  if (error != 0) return error;
  // Also writes under a given sequence and always keeps the original, with no limit check.
  return AppendIntent({sequence, std::string(path), before, true}, original);
}

SystemError JournalWriter::AppendIntent(const JournalIntent& intent,
                                        std::span<const char> original) {
  SystemError error = Append(RecordKind::Intent, EncodeIntentFields(intent), original);
  if (error == 0 && place_.durable) error = SyncFile(file_);
  if (error == 0) ++written_;
  return error;
}

// Needs the file already opened by an earlier intent for the same sequence; it is not synced on
// its own.
SystemError JournalWriter::Commit(uint32_t sequence, const FileStamp& after, uint64_t contentHash) {
  std::lock_guard guard(lock_);
  return Append(RecordKind::Commit, EncodeCommit({sequence, after, contentHash}), {});
}

SystemError JournalWriter::Untouched(uint32_t sequence) {
  std::lock_guard guard(lock_);
  const SystemError error = Append(RecordKind::Untouched, EncodeUntouched(sequence), {});
  // An untouched file no longer counts as written, so a job whose every file was left alone ends
  // with written_ at zero.
  if (error == 0) --written_;
  return error;
}

// An undo's journal ends even when it wrote no file: the end is what says
// the job was taken back.
SystemError JournalWriter::End(const JournalEnd& end) {
  std::lock_guard guard(lock_);
  // An undo opens its file even when no intent did, so that its end record is written.
  if (fixed_) {
    const SystemError error = OpenLocked();
    if (error != 0) return error;
  }
  // A numbered job that never opened a file has nothing to end.
  if (!opened_) return 0;
  // A numbered job that left every file as it was keeps no journal.
  if (written_ == 0 && !fixed_) {
    file_.Close();
    return RemoveOwnFile(path_);
  }
  SystemError error = Append(RecordKind::End, EncodeEnd(end), {});
  if (error == 0 && place_.durable) error = SyncFile(file_);
  const SystemError closed = file_.Close();
  return error != 0 ? error : closed;
}

// Once only: a failure to open stays the answer for every later file.
SystemError JournalWriter::OpenLocked() {
  // The first result, success or error, is cached.
  if (opened_ || openError_ != 0) return openError_;
  openError_ = fixed_ ? OpenFixed() : CreateNumbered();
  // Syncing the folder makes the new file's name durable along with its contents.
  if (openError_ == 0 && place_.durable) openError_ = SyncFolder(place_.folder);
  opened_ = openError_ == 0;
  if (!opened_) file_.Close();
  return openError_;
}

SystemError JournalWriter::CreateNumbered() {
  // Starts past the highest existing number: with jobs 1 and 3 present, the first try is 4.
  const std::vector<uint64_t> numbers = JobNumbers(place_.folder);
  uint64_t number = numbers.empty() ? 1 : numbers.back() + 1;
  SystemError error = 0;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt, ++number) {
    path_ = JobJournalPath(place_.folder, number);
    error = CreateOwnFile(path_, file_);
    if (error == 0) break;
    // Only a name already taken moves on to the next number; any other create error is returned.
    if (!AlreadyExists(path_)) return error;
  }
  if (error != 0) return error;
  bool locked = false;
  // The lock is held while the writer keeps the file open, which lets job listings tell a running
  // job from one that died.
  error = TryLockFile(file_, locked);
  if (error != 0) return error;
  begin_.number = number;
  return StartFile();
}

// An undo's journal may hold an earlier attempt: new records go after its
// last whole one, over whatever a crash left behind it. The undo holds the
// job's own lock, so no other undo writes here meanwhile.
SystemError JournalWriter::OpenFixed() {
  JournalContents contents;
  // Creating fails when an earlier attempt left the file, which is then opened and read to find
  // its last whole record.
  SystemError error = CreateOwnFile(path_, file_);
  if (error != 0) {
    error = OpenOwnFile(path_, FileAccess::ReadWrite, file_);
    if (error == 0) error = ReadJournal(file_, contents);
    if (error != 0) return error;
  }
  bool locked = false;
  error = TryLockFile(file_, locked);
  // A journal that already has a begin is continued from validLength; one without a begin, new or
  // unreadable, is started over from offset 0.
  if (error != 0 || contents.hasBegin) {
    end_ = contents.validLength;
    return error;
  }
  return StartFile();
}

SystemError JournalWriter::StartFile() {
  // The signature always goes at offset 0, and end_ points past it before the begin record is
  // appended.
  const SystemError error =
      WriteFully(file_, 0, {kJournalSignature.data(), kJournalSignature.size()});
  end_ = kJournalSignature.size();
  if (error != 0) return error;
  return Append(RecordKind::Begin, EncodeBegin(begin_), {});
}

SystemError JournalWriter::Append(RecordKind kind, std::string_view fields,
                                  std::span<const char> bytes) {
  // The hash covers head, fields and bytes in the same order a reader hashes them back.
  const uint64_t payloadSize = fields.size() + bytes.size();
  const std::string head = RecordHead(kind, payloadSize);
  ContentHash hash;
  hash.Add(head);
  hash.Add(fields);
  hash.Add(bytes);
  std::string front = head;
  front.append(fields);
  SystemError error = WriteFully(file_, end_, front);
  if (error == 0) error = WriteFully(file_, end_ + front.size(), bytes);
  if (error == 0) return AppendTail(payloadSize, hash, end_ + front.size() + bytes.size());
  // A record cut short must not stay last: readers look for the last
  // record from the end. Cutting it also frees what it took of a full disk.
  SetFileLength(file_, end_);
  return error;
}

// The bytes of a file too large to hold go from source to the record one
// piece at a time; a source that ends early leaves no record.
SystemError JournalWriter::AppendFrom(RecordKind kind, std::string_view fields,
                                      const NativeFile& source, uint64_t size, bool& whole) {
  // The original is read from offset 0 of source in 1 MiB pieces, each hashed and then written
  // straight after the previous one.
  const uint64_t payloadSize = fields.size() + size;
  std::string front = RecordHead(kind, payloadSize);
  ContentHash hash;
  hash.Add(front);
  hash.Add(fields);
  front.append(fields);
  SystemError error = WriteFully(file_, end_, front);
  uint64_t at = end_ + front.size();
  std::vector<char> piece(kCopyPiece);
  whole = true;
  for (uint64_t done = 0; error == 0 && done < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - done));
    size_t got = 0;
    error = ReadFully(source, done, {piece.data(), want}, got);
    // A source that returns fewer bytes than asked has shrunk since it was stamped; the record is
    // dropped and whole reports it.
    if (error == 0 && got != want) whole = false;
    if (error != 0 || !whole) break;
    hash.Add({piece.data(), got});
    error = WriteFully(file_, at, {piece.data(), got});
    done += got;
    at += got;
  }
  if (error == 0 && whole) return AppendTail(payloadSize, hash, at);
  // Cuts the file back to end_, just as Append does for a record left unfinished.
  SetFileLength(file_, end_);
  return error;
}

SystemError JournalWriter::AppendTail(uint64_t payloadSize, ContentHash& hash, uint64_t tailAt) {
  // The tail's first 8 bytes, the payload length, do not depend on the hash, so they are built
  // first and hashed before the real tail is made.
  std::string tail = RecordTail(payloadSize, 0);
  hash.Add({tail.data(), 8});
  tail = RecordTail(payloadSize, hash.Value());
  const SystemError error = WriteFully(file_, tailAt, tail);
  if (error != 0) {
    SetFileLength(file_, end_);
    return error;
  }
  // end_ moves only once the whole record is on disk, so every later append starts after a
  // complete record.
  end_ = tailAt + tail.size();
  return 0;
}
