// Rewriting one file in place, from its bytes held in memory.
#pragma once

#include <span>

#include "engine/replace_job.h"

// Replaces every occurrence of task.find in content (the file's bytes as
// read, with nothing missing) and writes the result over the file fullName:
// created anew at the first occurrence, then every unchanged gap and every
// replace text written straight from memory, then the tail. A file without an
// occurrence, and every file in a dry run, is never opened for writing. When a
// write or the close after writing fails, the file is created once more from
// content, so that nothing is lost.
FileResult RewriteFile(const ReplaceTask& task, const char* fullName,
                       std::span<const char> content);
