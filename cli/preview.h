// The preview's patch on the command line: the parts of the preview's sinks
// (engine/preview_sink.h) put in the walk's order whatever the number of
// parallel jobs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "engine/preview_sink.h"

class PreviewOutput final : public PreviewParts {
 public:
  explicit PreviewOutput(std::FILE* out) : out_(out) {}
  // A file's part of the patch; it waits for the file's Done.
  void Put(uint64_t order, std::string part) override;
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
