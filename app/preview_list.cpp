/*
 * Keeps the preview's found files behind a mutex, so the preview's thread can append while other
 * threads read. PreviewListSink builds one entry per file, counts the Edit calls between Begin and
 * Finish, and adds the entry on Finish.
 */
#include "app/preview_list.h"

void PreviewList::Add(PreviewEntry entry) {
  std::lock_guard guard(lock_);
  entries_.push_back(std::move(entry));
}

size_t PreviewList::Size() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

PreviewEntry PreviewList::At(size_t index) const {
  std::lock_guard guard(lock_);
  return entries_[index];
}

void PreviewListSink::Begin(const RewriteTarget& target) {
  entry_ = {target.path, target.stamp, 0};
}

void PreviewListSink::Edit(const FileEdit&) {
  ++entry_.replacements;
}

RewriteResult PreviewListSink::Finish() {
  list_.Add(std::move(entry_));
  return {FileOutcome::Rewritten, 0};
}
