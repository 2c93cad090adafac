// The preview: a sink that turns each file's edits into its part of a patch,
// and the patch's output, which puts the parts in the walk's order whatever
// the number of parallel jobs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "cli/unified_diff.h"
#include "engine/rewrite_sink.h"

class PreviewOutput {
 public:
  explicit PreviewOutput(std::FILE* out) : out_(out) {}
  // A file's part of the patch; it waits for the file's Done.
  void Put(uint64_t order, std::string part);
  // The job is done with the file: its part, if any, and those of the files
  // after it that are done as well, go out once every earlier file's did.
  void Done(uint64_t order);

 private:
  std::FILE* out_;
  std::mutex lock_;
  std::map<uint64_t, std::string> parts_;
  std::map<uint64_t, std::string> ready_;
  uint64_t next_ = 0;
};

class PreviewSink final : public RewriteSink {
 public:
  // rootLength: how many bytes of each file's path name the job's folder and
  // the separator after it.
  PreviewSink(size_t rootLength, const DiffColors& colors, PreviewOutput& output)
      : rootLength_(rootLength), colors_(colors), output_(output) {}
  void Begin(const RewriteTarget& target) override;
  void Edit(const FileEdit& edit) override;
  RewriteResult Finish() override;

 private:
  size_t rootLength_;
  const DiffColors& colors_;
  PreviewOutput& output_;
  uint64_t order_ = 0;
  std::string path_;
  bool binary_ = false;
  uint32_t edits_ = 0;
  std::string part_;
  std::optional<UnifiedDiff> diff_;
};
