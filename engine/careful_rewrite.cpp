#include "engine/careful_rewrite.h"

#include <algorithm>
#include <cstring>

#include "engine/original_source.h"

namespace {

bool Failed(const RewriteResult& result) {
  return result.outcome != FileOutcome::Rewritten;
}

}  // namespace

FileWriterSink::FileWriterSink(bool durable)
    : FileWriterSink(WriterSettings{durable, kWriteBuffer, {}}) {}

FileWriterSink::FileWriterSink(WriterSettings settings)
    : buffer_(settings.buffer), settings_(std::move(settings)) {}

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
    return;
  }
  if (target.streamed != nullptr) KeepOriginal();
}

// A streamed original still read from the file itself is copied beside it
// first; the file must not have changed while it was copied.
void FileWriterSink::KeepOriginal() {
  piece_.resize(kStreamPiece);
  source_ = *target_->streamed;
  if (source_.copy) return;
  bool whole = true;
  SystemError error =
      copy_.Make(target_->folder, target_->path, file_, OriginalSize(), settings_.copyNotes, whole);
  FileStamp now;
  if (error == 0 && whole) error = StampOf(file_, now);
  if (error != 0 || !whole || !(now == target_->stamp)) {
    copy_.Remove();
    file_.Close();
    failure_ = {error != 0 ? FileOutcome::NotCopied : FileOutcome::ChangedByOther, error};
    return;
  }
  source_ = {&copy_.File(), 0, true};
  *target_->streamed = source_;
}

uint64_t FileWriterSink::OriginalSize() const {
  return target_->streamed != nullptr ? target_->stamp.size : target_->original.size();
}

void FileWriterSink::Edit(const FileEdit& edit) {
  PutOriginal(copied_, edit.offset);
  Put({edit.replacement.data(), edit.replacement.size()});
  copied_ = edit.offset + edit.length;
}

RewriteResult FileWriterSink::Finish() {
  if (!file_.IsOpen() && Failed(failure_)) return Finished(failure_);
  PutOriginal(copied_, OriginalSize());
  Flush();
  if (Failed(failure_)) return Finished(PutBack(FileOutcome::Restored, failure_.error, false));
  return Finished(Complete());
}

void FileWriterSink::Abandon(SystemError error) {
  if (!Failed(failure_)) failure_ = {FileOutcome::Restored, error};
}

// The hidden copy goes once the file is whole again, rewritten or put back;
// a damaged file keeps it, noted, as the one whole original there is.
RewriteResult FileWriterSink::Finished(RewriteResult result) {
  if (result.outcome != FileOutcome::Damaged) copy_.Remove();
  std::vector<char>().swap(piece_);
  return result;
}

void FileWriterSink::PutOriginal(uint64_t from, uint64_t to) {
  if (target_->streamed == nullptr) {
    Put(target_->original.subspan(from, to - from));
    return;
  }
  if (Failed(failure_)) return;
  bool whole = true;
  const SystemError error = ReadPieces(
      source_, from, to, piece_, [this](std::span<const char> piece) { Put(piece); }, whole);
  if (Failed(failure_)) return;
  if (error != 0 || !whole) failure_ = {FileOutcome::Restored, error};
}

// Pieces go through the buffer; one that would fill it goes out directly
// after what is buffered, so nothing is copied twice.
void FileWriterSink::Put(std::span<const char> bytes) {
  if (Failed(failure_)) return;
  if (buffered_ + bytes.size() > buffer_.size()) Flush();
  if (Failed(failure_)) return;
  if (bytes.size() >= buffer_.size()) {
    Write(bytes);
    return;
  }
  std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
  buffered_ += bytes.size();
}

void FileWriterSink::Write(std::span<const char> bytes) {
  const SystemError error = WriteFully(file_, written_, bytes);
  if (error != 0) failure_ = {FileOutcome::Restored, error};
  written_ += bytes.size();
}

void FileWriterSink::Flush() {
  if (Failed(failure_) || buffered_ == 0) return;
  Write({buffer_.data(), buffered_});
  buffered_ = 0;
}

// Every byte of the new content is in the file. Another program that
// appended or truncated meanwhile shows in the size; only when the size is
// what this rewrite left is the file cut to the new length.
RewriteResult FileWriterSink::Complete() {
  const uint64_t originalSize = OriginalSize();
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
  if (settings_.durable) error = SyncFile(file_);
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
  SystemError putBack = WriteOriginalOverStart();
  if (putBack == 0 && !keepLength) putBack = SetFileLength(file_, OriginalSize());
  if (putBack == 0) putBack = file_.Close();
  file_.Close();
  if (putBack != 0) return {FileOutcome::Damaged, error != 0 ? error : putBack};
  return {failure, error};
}

SystemError FileWriterSink::WriteOriginalOverStart() {
  if (target_->streamed == nullptr) return WriteFully(file_, 0, target_->original);
  uint64_t at = 0;
  SystemError written = 0;
  bool whole = true;
  const SystemError read = ReadPieces(
      source_, 0, OriginalSize(), piece_,
      [&](std::span<const char> piece) {
        if (written == 0) written = WriteFully(file_, at, piece);
        at += piece.size();
      },
      whole);
  if (read != 0) return read;
  if (written != 0) return written;
  return whole ? 0 : EndOfFileError();
}

// A close that fails may have lost written bytes: the file is opened once
// more and given its original content.
RewriteResult FileWriterSink::PutBackAfterClose(SystemError error) {
  const SystemError reopened = OpenFileIn(target_->folder, target_->name, FileAccess::ReadWrite,
                                          target_->followLinks, file_);
  if (reopened != 0) return {FileOutcome::Damaged, error};
  return PutBack(FileOutcome::Restored, error, false);
}
