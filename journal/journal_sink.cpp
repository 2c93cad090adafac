#include "journal/journal_sink.h"

#include "engine/original_source.h"

namespace {

// The file is not touched: its original could not be recorded, or it
// changed while it was.
bool Refused(SystemError journalError, bool changed) {
  return journalError != 0 || changed;
}

}  // namespace

JournalSink::JournalSink(JournalWriter& journal, std::unique_ptr<RewriteSink> writer,
                         size_t rootLength, NotUndoableHandler notUndoable)
    : journal_(journal),
      writer_(std::move(writer)),
      rootLength_(rootLength),
      notUndoable_(std::move(notUndoable)) {}

void JournalSink::Begin(const RewriteTarget& target) {
  target_ = &target;
  copied_ = 0;
  changed_ = false;
  newContent_.Reset();
  bool kept = false;
  const std::string_view path = std::string_view(target.path).substr(rootLength_);
  if (target.streamed != nullptr) {
    RecordStreamed(target, path, kept);
  } else {
    journalError_ = journal_.Intent(path, target.stamp, target.original, sequence_, kept);
  }
  if (Refused(journalError_, changed_)) return;
  if (!kept && notUndoable_) notUndoable_(target.path);
  writer_->Begin(target);
}

// The journal's record is the copy a streamed rewrite reads its original
// from; one too large for the journal leaves the copy to the writer.
void JournalSink::RecordStreamed(const RewriteTarget& target, std::string_view path, bool& kept) {
  piece_.resize(kStreamPiece);
  uint64_t at = 0;
  bool whole = true;
  journalError_ = journal_.IntentStreamed(path, target.stamp, *target.streamed->file,
                                          target.stamp.size, sequence_, kept, at, whole);
  changed_ = !whole;
  if (journalError_ == 0 && whole && kept) *target.streamed = {&journal_.File(), at, true};
}

// The new content is hashed as it goes by, so that an undo can tell whether
// the file still holds exactly what the job wrote.
void JournalSink::Edit(const FileEdit& edit) {
  if (Refused(journalError_, changed_)) return;
  HashOriginal(copied_, edit.offset);
  newContent_.Add({edit.replacement.data(), edit.replacement.size()});
  copied_ = edit.offset + edit.length;
  writer_->Edit(edit);
}

// A streamed file's original is read back from its copy; should that fail,
// the hash stays wrong and an undo leaves the file alone as changed.
void JournalSink::HashOriginal(uint64_t from, uint64_t to) {
  if (target_->streamed == nullptr) {
    newContent_.Add(target_->original.subspan(from, to - from));
    return;
  }
  bool whole = true;
  ReadPieces(
      *target_->streamed, from, to, piece_,
      [this](std::span<const char> piece) { newContent_.Add(piece); }, whole);
}

void JournalSink::Abandon(SystemError error) {
  if (!Refused(journalError_, changed_)) writer_->Abandon(error);
}

// A damaged file keeps its intent without an outcome, so that an undo puts
// its original back.
RewriteResult JournalSink::Finish() {
  if (changed_) return {FileOutcome::ChangedByOther, 0};
  if (journalError_ != 0) return {FileOutcome::NotJournaled, journalError_};
  HashOriginal(copied_,
               target_->streamed != nullptr ? target_->stamp.size : target_->original.size());
  std::vector<char>().swap(piece_);
  const RewriteResult result = writer_->Finish();
  if (result.outcome == FileOutcome::Rewritten) {
    journal_.Commit(sequence_, result.after, newContent_.Value());
  } else if (result.outcome != FileOutcome::Damaged) {
    journal_.Untouched(sequence_);
  }
  return result;
}
