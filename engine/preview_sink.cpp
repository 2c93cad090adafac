#include "engine/preview_sink.h"

#include <algorithm>
#include <cstring>

#include "common/types.h"

// A file holding a NUL byte is shown as git shows binary files: one line.
// So is a streamed file, too large to hold: its diff would need it whole.
void PreviewSink::Begin(const RewriteTarget& target) {
  order_ = target.order;
  path_ = target.path.substr(std::min(rootLength_, target.path.size()));
  std::replace(path_.begin(), path_.end(), kPathSeparator, '/');
  streamed_ = target.streamed != nullptr;
  binary_ = !streamed_ && std::memchr(target.original.data(), 0, target.original.size()) != nullptr;
  edits_ = 0;
  part_.clear();
  diff_.reset();
  if (!binary_ && !streamed_) diff_.emplace(target.original, path_, colors_, part_);
}

void PreviewSink::Edit(const FileEdit& edit) {
  ++edits_;
  if (diff_) diff_->Edit(edit.offset, edit.length, edit.replacement);
}

RewriteResult PreviewSink::Finish() {
  if (diff_) {
    diff_->Finish();
  } else if (streamed_) {
    part_ = "Large file " + GitQuotedPath("a/", path_) + " would change (" +
            std::to_string(edits_) + " replacements; too large to show)\n";
  } else {
    part_ = "Binary file " + GitQuotedPath("a/", path_) + " would change (" +
            std::to_string(edits_) + " replacements)\n";
  }
  parts_.Put(order_, std::move(part_));
  return {FileOutcome::Rewritten, 0};
}
