/*
 * Compares, hashes and writes back large files in pieces of kStreamPiece bytes, all through
 * ReadPieces, which hands each piece read from a source to a callback and sets whole false when
 * the source ends early. OriginalIn locates an entry's original in the job's journal.
 * ReadsAsOriginal and HashFile read the present file; WriteOriginalInPieces turns the original's
 * pieces into edits for the sink. Each call holds only one or two piece buffers, whatever the
 * file's size.
 */
#include "journal/streamed_undo.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "engine/original_source.h"
#include "journal/content_hash.h"

namespace {

// The original is read from entry.bytesAt in the job's journal.
OriginalSource OriginalIn(const NativeFile& journal, const JournalEntry& entry) {
  return {&journal, entry.bytesAt, true};
}

}  // namespace

bool ReadsAsOriginal(const NativeFile& file, uint64_t size, const NativeFile& journal,
                     const JournalEntry& entry, bool& same) {
  // Differing sizes settle it without reading: the result is true with same false.
  same = size == entry.intent.before.size;
  if (!same) return true;
  // Each piece of the original is compared with the same span of the file, read at offset at into
  // this buffer.
  std::vector<char> present(kStreamPiece);
  std::vector<char> original(kStreamPiece);
  uint64_t at = 0;
  bool whole = true;
  const SystemError error = ReadPieces(
      OriginalIn(journal, entry), 0, size, original,
      [&](std::span<const char> piece) {
        // After a mismatch, later pieces still arrive but are ignored.
        if (!same) return;
        size_t got = 0;
        const SystemError read = ReadFully(file, at, {present.data(), piece.size()}, got);
        // A failed or short read of the file counts as a mismatch, not as a failed read.
        same =
            read == 0 && got == piece.size() && std::memcmp(present.data(), piece.data(), got) == 0;
        at += piece.size();
      },
      whole);
  // Only reading the journal's original decides the result.
  return error == 0 && whole;
}

bool HashFile(const NativeFile& file, uint64_t size, uint64_t& hash) {
  std::vector<char> piece(kStreamPiece);
  ContentHash content;
  bool whole = true;
  const SystemError error = ReadPieces(
      {&file, 0, false}, 0, size, piece,
      [&content](std::span<const char> bytes) { content.Add(bytes); }, whole);
  // The hash is set even when reading failed, so callers check the result first.
  hash = content.Value();
  return error == 0 && whole;
}

// The first piece replaces the whole present content; each later one is
// added after it.
RewriteResult WriteOriginalInPieces(FileWriterSink& sink, const RewriteTarget& target,
                                    const NativeFile& journal, const JournalEntry& entry,
                                    uint64_t& hash) {
  sink.Begin(target);
  const uint64_t present = target.stamp.size;
  std::vector<char> buffer(kStreamPiece);
  ContentHash content;
  bool first = true;
  bool whole = true;
  const SystemError error = ReadPieces(
      OriginalIn(journal, entry), 0, entry.intent.before.size, buffer,
      [&](std::span<const char> piece) {
        content.Add(piece);
        const std::string_view bytes(piece.data(), piece.size());
        sink.Edit(first ? FileEdit{0, present, bytes} : FileEdit{present, 0, bytes});
        first = false;
      },
      whole);
  // An empty original yields no piece, so one edit clears the present content.
  if (first) sink.Edit({0, present, {}});
  // A journal that ended early is abandoned with EndOfFileError, and Finish is still called.
  if (error != 0 || !whole) sink.Abandon(error != 0 ? error : EndOfFileError());
  hash = content.Value();
  return sink.Finish();
}
