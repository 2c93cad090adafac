// Where a careful rewrite's edits go. The job reads a file whole, finds its
// occurrences and hands the sink one edit per occurrence, in order: the
// sink alone decides what becomes of them. The file writer puts them into
// the file; a sink that only counts makes a dry run. Every consumer of a
// job's changes sees the very edits the writer would write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/replace_job.h"
#include "fs/file_identity.h"
#include "fs/system_error.h"

class NativeFolder;

// One file about to be rewritten: where it is, what it was when it was read,
// and its whole content as read.
struct RewriteTarget {
  const NativeFolder& folder;
  const std::string& name;  // the entry's name in folder
  const std::string& path;  // for messages
  FileStamp stamp;          // identity, size and modification time when read
  std::span<const char> original;
  bool followLinks;
  uint64_t order;  // the file's place in the walk's order
};

// Bytes [offset, offset + length) of the original become replacement.
// Edits come in increasing order and never overlap.
struct FileEdit {
  uint64_t offset;
  uint64_t length;
  std::string_view replacement;
};

struct RewriteResult {
  FileOutcome outcome;  // Rewritten when the new content is in place
  SystemError error;    // the system's reason for a failure, or 0
  FileStamp after{};    // a rewritten file's stamp with its new content, where known
};

class RewriteSink {
 public:
  virtual ~RewriteSink() = default;
  // Begin, then every edit of the file, then Finish; a file without edits
  // never reaches the sink. A sink serves one file at a time.
  virtual void Begin(const RewriteTarget& target) = 0;
  virtual void Edit(const FileEdit& edit) = 0;
  virtual RewriteResult Finish() = 0;
};
