// The replacement of a literal block as a stream of edits: every occurrence
// of the find block, left to right and never overlapping, searched up to the
// content's first NUL byte (or, for a binary file searched whole, up to its
// end), becomes one edit handed to a sink.
#pragma once

#include <span>

#include "engine/block_matcher.h"
#include "engine/replace_job.h"
#include "engine/rewrite_sink.h"

struct ScanResult {
  uint32_t replacements;  // 0: the sink was never called
  RewriteResult rewrite;  // the sink's answer when replacements > 0
};

// The upper-case table must be built before a folded scan (BuildUpperTable).
// With wholeWords, only the occurrences that are whole words (FindEveryWholeWord).
ScanResult ScanIntoSink(const ReplaceTask& task, const RewriteTarget& target, RewriteSink& sink,
                        TextEnd end = TextEnd::FirstNul, bool wholeWords = false);
