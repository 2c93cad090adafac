#include "engine/careful_rewrite.h"

#include <algorithm>
#include <cstring>

namespace {

// Large enough that a file with millions of small edits costs a handful of
// writes, small enough to keep one per parallel job.
constexpr size_t kWriteBuffer = size_t{1} << 20;

bool Failed(const RewriteResult& result) {
  return result.outcome != FileOutcome::Rewritten;
}

}  // namespace

FileWriterSink::FileWriterSink(bool durable) : buffer_(kWriteBuffer), durable_(durable) {}

void FileWriterSink::Begin(const RewriteTarget& target) {
  target_ = &target;
  buffered_ = 0;
  written_ = 0;
  copied_ = 0;
  failure_ = {FileOutcome::Rewritten, 0};
  SystemError error =
      OpenFileIn(target.folder, target.name, FileAccess::ReadWrite, target.followLinks, file_);
  if (error != 0) {
    failure_ = {FileOutcome::NotRewritten, error};
    return;
  }
  FileStamp now;
  error = StampOf(file_, now);
  if (error != 0 || !(now == target.stamp)) {
    file_.Close();
    failure_ = {error != 0 ? FileOutcome::NotRewritten : FileOutcome::ChangedByOther, error};
  }
}

void FileWriterSink::Edit(const FileEdit& edit) {
  Put(target_->original.subspan(copied_, edit.offset - copied_));
  Put({edit.replacement.data(), edit.replacement.size()});
  copied_ = edit.offset + edit.length;
}

RewriteResult FileWriterSink::Finish() {
  if (!file_.IsOpen() && Failed(failure_)) return failure_;
  Put(target_->original.subspan(copied_));
  Flush();
  if (Failed(failure_)) return PutBack(FileOutcome::Restored, failure_.error, false);
  return Complete();
}

// Pieces go through the buffer; one that would fill it goes out directly
// after what is buffered, so nothing is copied twice.
void FileWriterSink::Put(std::span<const char> bytes) {
  if (Failed(failure_)) return;
  if (buffered_ + bytes.size() > buffer_.size()) Flush();
  if (Failed(failure_)) return;
  if (bytes.size() >= buffer_.size()) {
    const SystemError error = WriteFully(file_, written_, bytes);
    if (error != 0) failure_ = {FileOutcome::Restored, error};
    written_ += bytes.size();
    return;
  }
  std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
  buffered_ += bytes.size();
}

void FileWriterSink::Flush() {
  if (Failed(failure_) || buffered_ == 0) return;
  const SystemError error = WriteFully(file_, written_, {buffer_.data(), buffered_});
  if (error != 0) failure_ = {FileOutcome::Restored, error};
  written_ += buffered_;
  buffered_ = 0;
}

// Every byte of the new content is in the file. Another program that
// appended or truncated meanwhile shows in the size; only when the size is
// what this rewrite left is the file cut to the new length.
RewriteResult FileWriterSink::Complete() {
  const uint64_t originalSize = target_->original.size();
  FileStamp now;
  SystemError error = StampOf(file_, now);
  if (error != 0) return PutBack(FileOutcome::Restored, error, false);
  if (now.size != std::max(originalSize, written_)) {
    return PutBack(FileOutcome::ChangedWhileWriting, 0, true);
  }
  if (written_ < originalSize) {
    error = SetFileLength(file_, written_);
    if (error != 0) return PutBack(FileOutcome::Restored, error, false);
  }
  if (durable_) error = SyncFile(file_);
  if (error == 0) error = StampOf(file_, now);
  if (error != 0) return PutBack(FileOutcome::Restored, error, false);
  error = file_.Close();
  if (error != 0) return PutBackAfterClose(error);
  return {FileOutcome::Rewritten, 0, now};
}

// Writes the original over the start: the blocks it needs are still the
// file's. With keepLength the length stays, since another program's bytes
// may lie beyond.
RewriteResult FileWriterSink::PutBack(FileOutcome failure, SystemError error, bool keepLength) {
  SystemError putBack = WriteFully(file_, 0, target_->original);
  if (putBack == 0 && !keepLength) putBack = SetFileLength(file_, target_->original.size());
  if (putBack == 0) putBack = file_.Close();
  file_.Close();
  if (putBack != 0) return {FileOutcome::Damaged, error != 0 ? error : putBack};
  return {failure, error};
}

// A close that fails may have lost written bytes: the file is opened once
// more and given its original content.
RewriteResult FileWriterSink::PutBackAfterClose(SystemError error) {
  const SystemError reopened = OpenFileIn(target_->folder, target_->name, FileAccess::ReadWrite,
                                          target_->followLinks, file_);
  if (reopened != 0) return {FileOutcome::Damaged, error};
  return PutBack(FileOutcome::Restored, error, false);
}
