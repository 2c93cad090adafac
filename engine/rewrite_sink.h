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

class NativeFile;
class NativeFolder;

// Where the original of a streamed file (one too large to hold) is read
// from, piece by piece: the file itself as the job read it, until a sink
// that rewrites the file has made a copy of it and points here to that copy.
// A rewrite must never read from the file it is writing over.
struct OriginalSource {
  const NativeFile* file = nullptr;
  uint64_t offset = 0;  // where the original's first byte lies in file
  bool copy = false;    // file is a copy apart from the file being rewritten
};

// One file about to be rewritten: where it is, what it was when it was read,
// and its whole content as read, or for a streamed file where to read it.
struct RewriteTarget {
  const NativeFolder& folder;
  const std::string& name;         // the entry's name in folder
  const std::string& path;         // for messages
  FileStamp stamp;                 // identity, size and modification time when read
  std::span<const char> original;  // empty for a streamed file
  bool followLinks;
  uint64_t order;  // the file's place in the walk's order
  // Null unless the file is streamed: then its original is stamp.size bytes
  // read from here. A sink's Begin may point it at a copy it made; after
  // Begin the job scans the file from where it points.
  OriginalSource* streamed;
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
  // never reaches the sink. A sink serves one file at a time. Edits of a
  // streamed file come while the job reads it from target.streamed, so they
  // may come in any number; the sink reads what lies between them from there
  // as well.
  virtual void Begin(const RewriteTarget& target) = 0;
  virtual void Edit(const FileEdit& edit) = 0;
  virtual RewriteResult Finish() = 0;
  // Before Finish: the edits handed over are not all there are (a read of a
  // streamed file failed), so a sink that writes must put the original back
  // rather than complete the file. Sinks that write nothing ignore it.
  virtual void Abandon(SystemError /*error*/) {}
};
