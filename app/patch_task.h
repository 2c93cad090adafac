// "Save as patch..." of the preview: the diff of every previewed file, made
// again file by file in the preview's order, into one patch, the same bytes
// as vornalt-cli --preview writes for the same job. A file changed since the
// preview is left out and named.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/desktop_task.h"
#include "app/preview_list.h"
#include "app/task_report.h"
#include "engine/job.h"

class PatchTask final : public DesktopTask {
 public:
  PatchTask(JobOptions options, std::shared_ptr<const PreviewList> list, std::string target);

  void Run() override;
  void Cancel() override { cancelled_.store(true); }
  TaskProgress Progress() const override;
  std::string Report() const override;

 private:
  JobOptions options_;
  std::shared_ptr<const PreviewList> list_;
  std::string target_;
  std::atomic<bool> cancelled_{false};
  std::atomic<uint32_t> done_{0};
  uint32_t written_ = 0;
  std::string failure_;
  NamedFiles named_;
};
