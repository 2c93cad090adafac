/*
 * Counts the files of a job's walk on a background thread, with a Counter that adds one per file,
 * ignores problems and reads the shared stop flag to end early.
 */
#include "app/file_count.h"

#include "app/job_thread.h"
#include "engine/tree_walk.h"

namespace {

class Counter final : public TreeWalkEvents {
 public:
  explicit Counter(const std::atomic<bool>& stop) : stop_(stop) {}
  void File(ListedFile) override { ++files_; }
  void Problem(std::string_view, std::string_view) override {}
  bool Stopped() override { return stop_.load(std::memory_order_relaxed); }
  uint32_t Files() const { return files_; }

 private:
  const std::atomic<bool>& stop_;
  uint32_t files_ = 0;
};

}  // namespace

void FileCount::Start(const JobOptions& options) {
  stop_.store(false);
  total_.store(0);
  thread_ = StartGuardedThread([this, walk = WalkOptions(options), root = options.root] {
    Counter counter(stop_);
    WalkTreeCarefully(root, walk, counter);
    // A stopped walk leaves the total at 0, so a partial count is never reported.
    if (!counter.Stopped()) total_.store(counter.Files());
  });
}

void FileCount::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}
