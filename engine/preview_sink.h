// The preview's sink: each file's edits become its part of a patch (git's
// unified diff), handed on with the file's place in the walk's order, so
// that whoever gathers the parts can put them in that order whatever the
// number of parallel jobs. Nothing is written to the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/rewrite_sink.h"
#include "engine/unified_diff.h"

// Where the parts go: the command line's patch on stdout, the desktop
// program's diff of one file.
class PreviewParts {
 public:
  virtual ~PreviewParts() = default;
  // A file's part of the patch, from the thread that processed the file.
  virtual void Put(uint64_t order, std::string part) = 0;
};

class PreviewSink final : public RewriteSink {
 public:
  // rootLength: how many bytes of each file's path name the job's folder and
  // the separator after it.
  PreviewSink(size_t rootLength, const DiffColors& colors, PreviewParts& parts)
      : rootLength_(rootLength), colors_(colors), parts_(parts) {}
  void Begin(const RewriteTarget& target) override;
  void Edit(const FileEdit& edit) override;
  RewriteResult Finish() override;

 private:
  size_t rootLength_;
  const DiffColors& colors_;
  PreviewParts& parts_;
  uint64_t order_ = 0;
  std::string path_;
  bool binary_ = false;
  bool streamed_ = false;
  uint32_t edits_ = 0;
  std::string part_;
  std::optional<UnifiedDiff> diff_;
};
