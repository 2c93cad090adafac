// The journal's place in a job: before the file writer touches a file, the
// file's original goes into the job's journal; after it, what became of the
// file. A file whose original cannot be recorded is not touched at all.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/rewrite_sink.h"
#include "journal/content_hash.h"
#include "journal/journal_writer.h"

// Told of a file rewritten without its original in the journal (too large
// for the journal's limit): it cannot be taken back.
using NotUndoableHandler = std::function<void(std::string_view path)>;

class JournalSink final : public RewriteSink {
 public:
  // rootLength: the bytes of each target's path that name the job's folder.
  JournalSink(JournalWriter& journal, std::unique_ptr<RewriteSink> writer, size_t rootLength,
              NotUndoableHandler notUndoable);
  void Begin(const RewriteTarget& target) override;
  void Edit(const FileEdit& edit) override;
  RewriteResult Finish() override;
  void Abandon(SystemError error) override;

 private:
  void RecordStreamed(const RewriteTarget& target, std::string_view path, bool& kept);
  void HashOriginal(uint64_t from, uint64_t to);

  JournalWriter& journal_;
  std::unique_ptr<RewriteSink> writer_;
  size_t rootLength_;
  NotUndoableHandler notUndoable_;
  const RewriteTarget* target_ = nullptr;
  ContentHash newContent_;
  uint64_t copied_ = 0;
  uint32_t sequence_ = 0;
  SystemError journalError_ = 0;
  bool changed_ = false;     // a streamed file changed while it was recorded
  std::vector<char> piece_;  // for hashing a streamed file's new content
};
