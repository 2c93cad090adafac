#include "engine/file_rewriting.h"

#include "common/text.h"
#include "engine/block_matcher.h"
#include "fs/file_access.h"

namespace {

// One piece of the new content; an empty piece is not written. A short
// write counts as a failure: the file would miss bytes.
bool WritePiece(FileRecord& out, const char* bytes, size_t length) {
  if (length == 0) return true;
  FileWrite(out, bytes, static_cast<uint32_t>(length));
  return out.status == 0 && out.count == length;
}

// The rewrite failed after the file was truncated and its handle is given
// up: the original bytes are still in memory, so the file is created once
// more from them.
FileOutcome PutBack(const char* fullName, std::span<const char> content) {
  FileRecord out;
  FileCreate(out, fullName);
  if (out.status != 0) return FileOutcome::Damaged;
  const bool written = WritePiece(out, content.data(), content.size());
  FileClose(out);
  return written && out.status == 0 ? FileOutcome::Restored : FileOutcome::Damaged;
}

}  // namespace

FileResult RewriteFile(const ReplaceTask& task, const char* fullName,
                       std::span<const char> content) {
  const BlockFinder finder = task.casesensitive != 0 ? FindBlockExact : FindBlockFolded;
  const std::span<const char> pattern(task.find.data(), task.find.size());
  const uint32_t findLength = TextLength(pattern);

  FileRecord out;
  bool created = false;
  uint32_t start = 0;
  uint32_t replacements = 0;
  for (;;) {
    // The bytes before start lie before the text's end (the last occurrence
    // ended there), so searching from start onwards gives the same answer as
    // searching the whole buffer from start, without looking at them again.
    bool found = false;
    uint32_t position = 0;
    finder(pattern, content.subspan(start), 0, found, position);
    if (!found) break;
    position += start;
    ++replacements;
    if (task.dryRun == 0) {
      if (!created) {
        FileCreate(out, fullName);
        if (out.status != 0) return {FileOutcome::NotRewritten, 0};
        created = true;
      }
      if (!WritePiece(out, content.data() + start, position - start) ||
          !WritePiece(out, task.replace.data(), task.replace.size())) {
        FileClose(out);
        return {PutBack(fullName, content), 0};
      }
    }
    start = position + findLength;
  }
  if (replacements == 0) return {FileOutcome::Unchanged, 0};
  if (created) {
    const bool tailWritten = WritePiece(out, content.data() + start, content.size() - start);
    // A failed close is not repeated: the handle may be gone all the same.
    FileClose(out);
    if (!tailWritten || out.status != 0) return {PutBack(fullName, content), 0};
  }
  return {FileOutcome::Rewritten, replacements};
}
