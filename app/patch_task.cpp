/*
 * Writes a patch file by rebuilding the diff of each previewed file, in list order, and appending
 * the diff's bytes. A file whose diff reports a problem is skipped and named instead. Run works on
 * the task's thread while Progress and Cancel may be called from another, so the done count and
 * the cancel flag are atomic. Report is read after Run: it gives the open, write or close failure
 * if there was one, otherwise the count written, any cancel notice and the named files.
 */
#include "app/patch_task.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/file_diff.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string SystemReason() {
  return std::strerror(errno);
}

}  // namespace

PatchTask::PatchTask(JobOptions options, std::shared_ptr<const PreviewList> list,
                     std::string target)
    : options_(std::move(options)), list_(std::move(list)), target_(std::move(target)) {}

void PatchTask::Run() {
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(target_.c_str(), "wb"));
  if (!out) {
    failure_ = SystemReason();
    return;
  }
  const size_t size = list_->Size();
  for (size_t i = 0; i < size && !cancelled_.load(); ++i) {
    const PreviewEntry entry = list_->At(i);
    const FileDiff diff = DiffOfPreviewed(options_, entry);
    if (diff.problem.empty()) {
      std::fwrite(diff.part.data(), 1, diff.part.size(), out.get());
      ++written_;
    } else {
      named_.Add(entry.path, diff.problem);
    }
    done_.fetch_add(1);
  }
  if (std::fflush(out.get()) != 0 || std::ferror(out.get()) != 0) failure_ = SystemReason();
  // release hands the FILE out so the closer does not close it a second time. A close error is
  // kept only when nothing failed before it, so the first reason is the one reported.
  if (std::fclose(out.release()) != 0 && failure_.empty()) failure_ = SystemReason();
}

TaskProgress PatchTask::Progress() const {
  TaskProgress progress;
  progress.done = done_.load();
  progress.total = static_cast<uint32_t>(list_->Size());
  progress.counts = std::to_string(progress.done) + " of " + std::to_string(progress.total) +
                    " files written to the patch";
  return progress;
}

std::string PatchTask::Report() const {
  if (!failure_.empty())
    return "The patch could not be written to " + target_ + ": " + failure_ + ".";
  std::string text =
      "The patch of " + std::to_string(written_) + " files was saved to " + target_ + ".";
  // The notice appears only when the loop stopped short. For example, with 10 files and done at
  // 10, a cancel that arrived after the last file adds nothing.
  if (cancelled_.load() && done_.load() < list_->Size()) {
    text += "\nCancelled before every file was written.";
  }
  return WithNamedFiles(std::move(text), named_);
}
