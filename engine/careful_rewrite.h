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
//
// A streamed file (too large to hold) follows the same rules with its
// original read from a copy: the journal's, when the sink in front made one,
// else a hidden copy made here beside the file (engine/hidden_copy.h) before
// the file is touched. A file whose copy cannot be made is left alone. The
// new content and the original put back are read from the copy in pieces, so
// memory stays flat whatever the file's size.
#pragma once

#include <string>
#include <vector>

#include "engine/hidden_copy.h"
#include "engine/rewrite_sink.h"
#include "fs/native_file.h"

// Large enough that a file with millions of small edits costs a handful of
// writes, small enough to keep one per parallel job.
inline constexpr size_t kWriteBuffer = size_t{1} << 20;

struct WriterSettings {
  bool durable = false;          // force each rewritten file to the disk before closing it
  size_t buffer = kWriteBuffer;  // bytes gathered before a write
  std::string copyNotes;         // where hidden copies are noted while they live; empty: nowhere
};

class FileWriterSink final : public RewriteSink {
 public:
  // A durable writer forces each rewritten file to the disk before closing it.
  explicit FileWriterSink(bool durable = false);
  explicit FileWriterSink(WriterSettings settings);
  void Begin(const RewriteTarget& target) override;
  void Edit(const FileEdit& edit) override;
  RewriteResult Finish() override;
  // Finish puts the original back instead of completing.
  void Abandon(SystemError error) override;

 private:
  void KeepOriginal();
  uint64_t OriginalSize() const;
  void PutOriginal(uint64_t from, uint64_t to);
  void Put(std::span<const char> bytes);
  void Write(std::span<const char> bytes);
  void Flush();
  RewriteResult Complete();
  RewriteResult PutBack(FileOutcome failure, SystemError error, bool keepLength);
  SystemError WriteOriginalOverStart();
  RewriteResult PutBackAfterClose(SystemError error);
  RewriteResult Finished(RewriteResult result);

  const RewriteTarget* target_ = nullptr;
  NativeFile file_;
  std::vector<char> buffer_;
  size_t buffered_ = 0;
  uint64_t written_ = 0;  // bytes of new content already in the file
  uint64_t copied_ = 0;   // bytes of the original consumed by the edits so far
  RewriteResult failure_{};
  WriterSettings settings_;
  // A streamed file's: where its original is read from, the hidden copy
  // when this sink made one, and a buffer for reading it.
  OriginalSource source_{};
  HiddenCopy copy_;
  std::vector<char> piece_;
};
