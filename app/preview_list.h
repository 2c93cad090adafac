// What a preview found: the files the job would change, each with its
// replacements and the stamp it had when the preview read it. Only this is
// kept of a preview, however large the tree: the diff of a file is made
// again when it is shown. The preview's thread adds to the list while the
// window shows it growing.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "engine/rewrite_sink.h"

struct PreviewEntry {
  std::string path;  // as the job names it: the folder as given, then the names
  FileStamp stamp;   // identity, size and modification time when it was read
  uint32_t replacements = 0;
};

class PreviewList {
 public:
  // From the preview's thread, in the walk's order.
  void Add(PreviewEntry entry);
  // From any thread.
  size_t Size() const;
  PreviewEntry At(size_t index) const;

 private:
  mutable std::mutex lock_;
  std::deque<PreviewEntry> entries_;
};

// The preview's sink: it counts each file's edits and writes nothing.
class PreviewListSink final : public RewriteSink {
 public:
  explicit PreviewListSink(PreviewList& list) : list_(list) {}
  void Begin(const RewriteTarget& target) override;
  void Edit(const FileEdit& edit) override;
  RewriteResult Finish() override;

 private:
  PreviewList& list_;
  PreviewEntry entry_;
};
