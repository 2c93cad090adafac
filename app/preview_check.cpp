/*
 * Holds a job run after its preview to the preview's list. Guard wraps each sink the job makes, so
 * Allows decides per file whether writing may begin. Reached and Accounted record which listed
 * files the job searched and told of. The bookkeeping sits under one mutex because these calls may
 * come from more than one thread. After the job, NameMissing reads the flags to name the listed
 * files nothing was said of.
 */
#include "app/preview_check.h"

#include "app/forwarding_sink.h"

namespace {

// Hands a file on only when the check allows it; a file refused reaches
// nothing behind it and is reported as not the file that was read.
class CheckedSink final : public ForwardingSink {
 public:
  CheckedSink(PreviewCheck& check, std::unique_ptr<RewriteSink> inner)
      : ForwardingSink(std::move(inner)), check_(check) {}

  void Begin(const RewriteTarget& target) override {
    allowed_ = check_.Allows(target);
    if (allowed_) ForwardingSink::Begin(target);
  }
  void Edit(const FileEdit& edit) override {
    if (allowed_) ForwardingSink::Edit(edit);
  }
  RewriteResult Finish() override {
    if (allowed_) return ForwardingSink::Finish();
    // The inner sink was never begun for a refused file, so it is not finished either. The outcome
    // carries a count of 0.
    return {FileOutcome::ChangedByOther, 0};
  }

 private:
  PreviewCheck& check_;
  bool allowed_ = false;
};

}  // namespace

PreviewCheck::PreviewCheck(const PreviewList& list) {
  const size_t size = list.Size();
  listed_.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    PreviewEntry entry = list.At(i);
    listed_.push_back({std::move(entry.path), entry.stamp});
  }
  // The keys are views into listed_'s strings, so the map is filled only once the vector stops
  // growing. Growth could move the strings the views point at.
  for (size_t i = 0; i < listed_.size(); ++i) byPath_.emplace(listed_[i].path, i);
}

PreviewCheck::Listed* PreviewCheck::Find(std::string_view path) {
  const auto found = byPath_.find(path);
  return found == byPath_.end() ? nullptr : &listed_[found->second];
}

void PreviewCheck::Reached(std::string_view path) {
  std::lock_guard guard(lock_);
  if (Listed* listed = Find(path)) listed->reached = true;
}

bool PreviewCheck::Allows(const RewriteTarget& target) {
  std::lock_guard guard(lock_);
  Listed* listed = Find(target.path);
  // A stamp mismatch refuses a listed file, and any unlisted path is refused. Unlisted paths go
  // into their own set so that Accounted can still answer for them.
  if (listed != nullptr && listed->stamp == target.stamp) return true;
  if (listed != nullptr) {
    listed->refused = true;
  } else {
    refusedUnlisted_.insert(target.path);
  }
  return false;
}

bool PreviewCheck::Accounted(std::string_view path) {
  std::lock_guard guard(lock_);
  if (Listed* listed = Find(path)) {
    listed->accounted = true;
    return listed->refused;
  }
  return refusedUnlisted_.count(std::string(path)) != 0;
}

void PreviewCheck::NameMissing(bool searchedAll, NamedFiles& named) const {
  for (const Listed& listed : listed_) {
    // With searchedAll, a listed file the job never reached is named as well, for example one that
    // no longer exists.
    if (!listed.accounted && (listed.reached || searchedAll)) {
      named.Add(listed.path, kChangedSincePreview);
    }
  }
}

std::unique_ptr<RewriteSink> PreviewCheck::Guard(std::unique_ptr<RewriteSink> inner) {
  return std::make_unique<CheckedSink>(*this, std::move(inner));
}
