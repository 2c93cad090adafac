// The occurrences of a literal block in a file too large to hold, read
// piece by piece: the same occurrences, in the same order, as FindEveryBlock
// finds in the whole content, those that straddle two reads included, at
// 64-bit positions.
#pragma once

#include <cstdint>
#include <span>

#include "engine/block_matcher.h"
#include "engine/original_source.h"
#include "engine/replace_job.h"

// Told of each occurrence with its position in the file.
using StreamVisitor = void (*)(void* context, uint64_t position);

struct StreamScanResult {
  SystemError error = 0;  // a read failed
  bool whole = true;      // false: the source ended before size bytes
  uint64_t found = 0;
  bool holdsNul = false;  // a NUL byte was met (with TextEnd::FirstNul the search stops there)
};

// Reads size bytes of source through window, which must hold the find block
// and at least one more byte (StreamWindowSize). With wholeWords, only the
// occurrences that are whole words (FindEveryWholeWord). With TextEnd::FirstNul the
// scan ends at the first NUL byte, since nothing after it is searched. The
// upper-case table must be built before a folded scan.
StreamScanResult ScanStream(const ReplaceTask& task, TextEnd end, bool wholeWords,
                            const OriginalSource& source, uint64_t size, std::span<char> window,
                            StreamVisitor visit, void* context);

// A window for find blocks of findSize bytes.
inline size_t StreamWindowSize(size_t findSize) {
  return kStreamPiece + findSize;
}

// The same with each occurrence handed to sink as an edit, between the
// sink's Begin and Finish, which are the caller's.
StreamScanResult ScanStreamIntoSink(const ReplaceTask& task, TextEnd end, bool wholeWords,
                                    const OriginalSource& source, uint64_t size,
                                    std::span<char> window, RewriteSink& sink);
