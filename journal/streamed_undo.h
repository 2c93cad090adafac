// Taking back a file too large to hold: its present content is compared and
// hashed, and its original written back, in pieces, so that an undo needs no
// more memory than the job did.
#pragma once

#include <cstdint>

#include "engine/careful_rewrite.h"
#include "journal/journal_reader.h"

// Whether the first size bytes of file are the original entry holds in
// journal; false when either cannot be read whole.
bool ReadsAsOriginal(const NativeFile& file, uint64_t size, const NativeFile& journal,
                     const JournalEntry& entry, bool& same);

// The hash of the first size bytes of file; false when they cannot be read whole.
bool HashFile(const NativeFile& file, uint64_t size, uint64_t& hash);

// Rewrites target (streamed, its present content read back from a copy)
// with the original entry holds in journal, handed to sink in pieces; hash
// is the original's. A piece that cannot be read makes the sink put the
// present content back.
RewriteResult WriteOriginalInPieces(FileWriterSink& sink, const RewriteTarget& target,
                                    const NativeFile& journal, const JournalEntry& entry,
                                    uint64_t& hash);
