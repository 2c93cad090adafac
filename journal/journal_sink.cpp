#include "journal/journal_sink.h"

JournalSink::JournalSink(JournalWriter& journal, std::unique_ptr<RewriteSink> writer,
                         size_t rootLength, NotUndoableHandler notUndoable)
    : journal_(journal),
      writer_(std::move(writer)),
      rootLength_(rootLength),
      notUndoable_(std::move(notUndoable)) {}

void JournalSink::Begin(const RewriteTarget& target) {
  target_ = &target;
  copied_ = 0;
  newContent_.Reset();
  bool kept = false;
  const std::string_view path = std::string_view(target.path).substr(rootLength_);
  journalError_ = journal_.Intent(path, target.stamp, target.original, sequence_, kept);
  if (journalError_ != 0) return;
  if (!kept && notUndoable_) notUndoable_(target.path);
  writer_->Begin(target);
}

// The new content is hashed as it goes by, so that an undo can tell whether
// the file still holds exactly what the job wrote.
void JournalSink::Edit(const FileEdit& edit) {
  if (journalError_ != 0) return;
  newContent_.Add(target_->original.subspan(copied_, edit.offset - copied_));
  newContent_.Add({edit.replacement.data(), edit.replacement.size()});
  copied_ = edit.offset + edit.length;
  writer_->Edit(edit);
}

// A damaged file keeps its intent without an outcome, so that an undo puts
// its original back.
RewriteResult JournalSink::Finish() {
  if (journalError_ != 0) return {FileOutcome::NotJournaled, journalError_};
  newContent_.Add(target_->original.subspan(copied_));
  const RewriteResult result = writer_->Finish();
  if (result.outcome == FileOutcome::Rewritten) {
    journal_.Commit(sequence_, result.after, newContent_.Value());
  } else if (result.outcome != FileOutcome::Damaged) {
    journal_.Untouched(sequence_);
  }
  return result;
}
