#include "cli/preview.h"

#include <algorithm>
#include <cstring>

#include "cli/console.h"
#include "common/types.h"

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

// A file holding a NUL byte is shown as git shows binary files: one line.
void PreviewSink::Begin(const RewriteTarget& target) {
  order_ = target.order;
  path_ = target.path.substr(std::min(rootLength_, target.path.size()));
  std::replace(path_.begin(), path_.end(), kPathSeparator, '/');
  binary_ = std::memchr(target.original.data(), 0, target.original.size()) != nullptr;
  edits_ = 0;
  part_.clear();
  diff_.reset();
  if (!binary_) diff_.emplace(target.original, path_, colors_, part_);
}

void PreviewSink::Edit(const FileEdit& edit) {
  ++edits_;
  if (diff_) diff_->Edit(edit.offset, edit.length, edit.replacement);
}

RewriteResult PreviewSink::Finish() {
  if (diff_) {
    diff_->Finish();
  } else {
    part_ = "Binary file " + GitQuotedPath("a/", path_) + " would change (" +
            std::to_string(edits_) + " replacements)\n";
  }
  output_.Put(order_, std::move(part_));
  return {FileOutcome::Rewritten, 0};
}
