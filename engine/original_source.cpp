/*
 * Streams a byte range of the original through one reused buffer, passing each fully read piece to
 * the taker in order.
 */
#include "engine/original_source.h"

#include <algorithm>

#include "fs/native_file.h"

SystemError ReadPieces(const OriginalSource& source, uint64_t from, uint64_t to,
                       std::span<char> buffer, const PieceTaker& take, bool& whole) {
  whole = true;
  while (from < to) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), to - from));
    size_t got = 0;
    const SystemError error =
        ReadFully(*source.file, source.offset + from, buffer.first(want), got);
    if (error != 0) return error;
    // A short read means the source ended early; it is no error.
    if (got != want) {
      whole = false;
      return 0;
    }
    take(buffer.first(got));
    from += got;
  }
  return 0;
}
