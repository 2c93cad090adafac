/*
 * Writes preview parts in the walk's order: Put holds a file's part, and Done moves it, or an
 * empty slot if there is none, to ready_, then writes every ready part from next_ on, so orders
 * must count up from 0 and each needs a Done.
 */
#include "cli/preview.h"

#include "cli/console.h"

void PreviewOutput::Put(uint64_t order, std::string part) {
  std::lock_guard guard(lock_);
  parts_[order] = std::move(part);
}

void PreviewOutput::Done(uint64_t order) {
  std::lock_guard guard(lock_);
  const auto part = parts_.find(order);
  if (part == parts_.end()) {
    ready_[order];
  } else {
    ready_[order] = std::move(part->second);
    parts_.erase(part);
  }
  for (auto first = ready_.begin(); first != ready_.end() && first->first == next_;
       first = ready_.begin()) {
    WriteText(out_, first->second);
    ready_.erase(first);
    ++next_;
  }
}
