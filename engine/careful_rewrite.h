// The careful rewrite of the command line and the Linux desktop program: the
// sink that puts a file's edits into the file itself.
//
// The file is opened for reading and writing without truncation and must
// still be the file that was read (identity, size and modification time).
// The new content is written over it from the start through a buffer; then
// the size must be the larger of the original size and the size written,
// else another program wrote meanwhile and the original is written back over
// the start. Only then is the length set. No block of the original is given
// up before the new content is in place, so putting the original back never
// needs more space than the file already has, whatever else fills the disk.
// Every failure after the first write puts the original back: a file is
// either replaced or as it was.
#pragma once

#include <vector>

#include "engine/rewrite_sink.h"
#include "fs/native_file.h"

class FileWriterSink final : public RewriteSink {
 public:
  // A durable writer forces each rewritten file to the disk before closing it.
  explicit FileWriterSink(bool durable = false);
  void Begin(const RewriteTarget& target) override;
  void Edit(const FileEdit& edit) override;
  RewriteResult Finish() override;

 private:
  void Put(std::span<const char> bytes);
  void Flush();
  RewriteResult Complete();
  RewriteResult PutBack(FileOutcome failure, SystemError error, bool keepLength);
  RewriteResult PutBackAfterClose(SystemError error);

  const RewriteTarget* target_ = nullptr;
  NativeFile file_;
  std::vector<char> buffer_;
  size_t buffered_ = 0;
  uint64_t written_ = 0;  // bytes of new content already in the file
  uint64_t copied_ = 0;   // bytes of the original consumed by the edits so far
  RewriteResult failure_{};
  bool durable_;
};
