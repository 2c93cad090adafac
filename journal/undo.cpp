#include "journal/undo.h"

#include <algorithm>
#include <optional>

#include "engine/careful_rewrite.h"
#include "engine/job.h"
#include "fs/native_folder.h"
#include "fs/own_file.h"
#include "journal/content_hash.h"
#include "journal/journal_folder.h"
#include "journal/journal_reader.h"
#include "journal/streamed_undo.h"

namespace {

constexpr std::string_view kChangedSince = "changed since the job; left alone";

// What became of one file. A file left alone for good (changed since the job,
// not undoable) leaves the job taken back; one that failed (no room in the
// journal, a write that failed) leaves it for the next undo.
enum class Fate : uint8_t { Restored, HadItsOriginal, LeftAlone, Failed };

struct FileFate {
  Fate fate;
  std::string reason;
};

FileFate LeftAlone(std::string_view reason) {
  return {Fate::LeftAlone, std::string(reason)};
}

FileFate Failed(std::string reason) {
  return {Fate::Failed, std::move(reason)};
}

// One file to take back and what is known of it.
struct UndoFile {
  const JournalEntry& entry;
  bool torn;  // the job, or an earlier undo, died while writing it
  std::string path;
  std::string name;
  NativeFolder folder;
  FileStamp now;
  bool streamed = false;  // too large to hold: compared and written in pieces
  NativeFile in;          // open for reading
  std::string current;
  std::string original;
};

constexpr std::string_view kOriginalUnreadable =
    "its original cannot be read from the journal; left alone";

class Undoer {
 public:
  Undoer(const JournalPlace& place, const JournalContents& job, const JournalContents& earlier,
         const NativeFile& jobFile, const UndoEventHandler& onEvent, uint64_t streamAbove)
      : job_(job),
        earlier_(earlier),
        jobFile_(jobFile),
        onEvent_(onEvent),
        writer_(JournalWriter::ForUndo(place, job.begin)),
        durable_(place.durable),
        streamAbove_(streamAbove) {}

  // An undo stopped between files, or with files that failed, ends as
  // stopped: the next undo takes up what is left.
  UndoResult Run(const std::atomic<bool>* stopRequest) {
    UndoResult result;
    bool unfinished = false;
    for (const auto& [sequence, entry] : job_.entries) {
      if (stopRequest != nullptr && stopRequest->load()) {
        result.status = UndoStatus::Stopped;
        unfinished = true;
        break;
      }
      if (entry.state == EntryState::Untouched) continue;
      UndoFile file{entry, Torn(entry), job_.begin.root + entry.intent.path, {}, {}, {}, false, {},
                    {},    {}};
      const FileFate fate = TakeBack(file);
      if (fate.fate == Fate::HadItsOriginal) continue;
      const bool restored = fate.fate == Fate::Restored;
      ++(restored ? result.restored : result.leftAlone);
      unfinished = unfinished || fate.fate == Fate::Failed;
      if (onEvent_) onEvent_({file.path, restored, fate.reason});
    }
    writer_.End({unfinished, 0, result.restored, 0});
    return result;
  }

 private:
  bool Torn(const JournalEntry& entry) const {
    if (entry.state == EntryState::Open) return true;
    const auto earlier = earlier_.entries.find(entry.intent.sequence);
    return earlier != earlier_.entries.end() && earlier->second.state == EntryState::Open;
  }

  FileFate TakeBack(UndoFile& file) {
    if (!file.entry.intent.kept) {
      return LeftAlone("not undoable (its original is not in the journal); left alone");
    }
    std::optional<FileFate> problem = ReadCurrent(file);
    if (problem) return *problem;
    bool same = false;
    if (!HoldsOriginal(file, same)) return Failed(std::string(kOriginalUnreadable));
    // An undo that died between putting the content back and its time.
    if (same) {
      FileStamp after;
      if (file.now.modified != file.entry.intent.before.modified) RestoreTime(file, after);
      return {Fate::HadItsOriginal, {}};
    }
    if (!file.torn && !StillAsWritten(file)) return LeftAlone(kChangedSince);
    return file.streamed ? PutOriginalStreamed(file) : PutOriginal(file);
  }

  // False when the original (or a streamed file's present content) cannot
  // be read whole.
  bool HoldsOriginal(UndoFile& file, bool& same) {
    if (file.streamed) {
      return ReadsAsOriginal(file.in, file.now.size, jobFile_, file.entry, same);
    }
    if (!ReadOriginal(jobFile_, file.entry, file.original)) return false;
    same = file.current == file.original;
    return true;
  }

  // Opened without following a link, so that a name swapped for a link
  // since the job is not written through.
  std::optional<FileFate> ReadCurrent(UndoFile& file) {
    const size_t cut = file.path.find_last_of(kPathSeparator) + 1;
    file.name = file.path.substr(cut);
    NativeFile& in = file.in;
    SystemError error = NativeFolder::OpenRoot(file.path.substr(0, cut), file.folder);
    if (error == 0) error = OpenFileIn(file.folder, file.name, FileAccess::Read, false, in);
    if (error == 0) error = StampOf(in, file.now);
    if (error != 0) return LeftAlone(DescribeOutcome(FileOutcome::NotOpened, error));
    if (!(file.now.identity == file.entry.intent.before.identity)) return LeftAlone(kChangedSince);
    file.streamed = std::max(file.now.size, file.entry.intent.before.size) > streamAbove_;
    if (file.streamed) return std::nullopt;
    file.current.assign(file.now.size, '\0');
    size_t got = 0;
    error = ReadFully(in, 0, file.current, got);
    if (error != 0) return Failed(DescribeOutcome(FileOutcome::NotRead, error));
    if (got != file.current.size()) return LeftAlone(kChangedSince);
    return std::nullopt;
  }

  bool StillAsWritten(const UndoFile& file) const {
    const JournalCommit& commit = file.entry.commit;
    if (file.now.size != commit.after.size) return false;
    if (!file.streamed) return HashOf(file.current) == commit.contentHash;
    uint64_t hash = 0;
    return HashFile(file.in, file.now.size, hash) && hash == commit.contentHash;
  }

  FileFate PutOriginal(UndoFile& file) {
    const uint32_t sequence = file.entry.intent.sequence;
    SystemError error = writer_.IntentFor(sequence, file.entry.intent.path, file.now, file.current);
    if (error != 0) {
      return Failed("its present content cannot be recorded in the journal: " +
                    DescribeSystemError(error) + "; left alone");
    }
    FileWriterSink sink(durable_);
    const RewriteTarget target{file.folder,  file.name, file.path, file.now,
                               file.current, false,     sequence,  nullptr};
    sink.Begin(target);
    sink.Edit({0, file.current.size(), file.original});
    return Settle(file, sink.Finish(), HashOf(file.original));
  }

  // The present content goes into the undo's journal from the file; the
  // rewrite puts it back from there should it fail.
  FileFate PutOriginalStreamed(UndoFile& file) {
    const uint32_t sequence = file.entry.intent.sequence;
    uint64_t at = 0;
    bool whole = true;
    const SystemError error = writer_.IntentForStreamed(sequence, file.entry.intent.path, file.now,
                                                        file.in, file.now.size, at, whole);
    if (error != 0) {
      return Failed("its present content cannot be recorded in the journal: " +
                    DescribeSystemError(error) + "; left alone");
    }
    if (!whole) return LeftAlone(kChangedSince);
    OriginalSource present{&writer_.File(), at, true};
    FileWriterSink sink(durable_);
    const RewriteTarget target{file.folder, file.name, file.path, file.now,
                               {},          false,     sequence,  &present};
    uint64_t hash = 0;
    const RewriteResult result = WriteOriginalInPieces(sink, target, jobFile_, file.entry, hash);
    return Settle(file, result, hash);
  }

  // What the rewrite's result makes of the file, recorded in the journal.
  FileFate Settle(const UndoFile& file, RewriteResult result, uint64_t originalHash) {
    const uint32_t sequence = file.entry.intent.sequence;
    if (result.outcome != FileOutcome::Rewritten) {
      if (result.outcome != FileOutcome::Damaged) writer_.Untouched(sequence);
      return Failed(DescribeOutcome(result.outcome, result.error));
    }
    const SystemError error = RestoreTime(file, result.after);
    writer_.Commit(sequence, result.after, originalHash);
    if (error == 0) return {Fate::Restored, {}};
    return LeftAlone("its content was put back, but not its time: " + DescribeSystemError(error));
  }

  SystemError RestoreTime(const UndoFile& file, FileStamp& after) const {
    NativeFile out;
    SystemError error = OpenFileIn(file.folder, file.name, FileAccess::ReadWrite, false, out);
    if (error == 0) error = SetModifiedTime(out, file.entry.intent.before.modified);
    if (error == 0) error = StampOf(out, after);
    return error;
  }

  const JournalContents& job_;
  const JournalContents& earlier_;
  const NativeFile& jobFile_;
  const UndoEventHandler& onEvent_;
  JournalWriter writer_;
  bool durable_;
  uint64_t streamAbove_;
};

// The earlier undo's records, when one died: they tell which file it was
// writing.
void ReadEarlierUndo(const std::string& folder, uint64_t number, JournalContents& earlier,
                     bool& done) {
  NativeFile file;
  done = false;
  if (OpenOwnFile(UndoJournalPath(folder, number), FileAccess::Read, file) != 0) return;
  ReadJournal(file, earlier);
  done = earlier.ended && !earlier.end.stopped;
}

}  // namespace

UndoResult UndoJob(const JournalPlace& place, uint64_t number, const UndoEventHandler& onEvent,
                   const std::atomic<bool>* stopRequest, uint64_t streamAbove) {
  NativeFile jobFile;
  if (OpenOwnFile(JobJournalPath(place.folder, number), FileAccess::Read, jobFile) != 0) {
    return {UndoStatus::Unreadable};
  }
  bool locked = false;
  if (TryLockFile(jobFile, locked) != 0 || !locked) return {UndoStatus::Running};
  JournalContents job;
  if (ReadJournal(jobFile, job) != 0 || !job.hasBegin) return {UndoStatus::Unreadable};
  JournalContents earlier;
  bool undone = false;
  ReadEarlierUndo(place.folder, number, earlier, undone);
  if (undone) return {UndoStatus::AlreadyUndone};
  return Undoer(place, job, earlier, jobFile, onEvent, streamAbove).Run(stopRequest);
}
