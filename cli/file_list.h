// --files-from: the files of a job named in a list instead of found by the
// walk. Names are relative to the current folder (or absolute), one a line
// (a CR before the LF is dropped; empty lines are skipped) or, with -0, each
// ending in a NUL byte, as git ls-files -z and rg -l0 write them. The mask
// and the walk's rules do not apply to listed files; every other rule does:
// each file once, links followed only with -L, the journal, the preview.
#pragma once

#include <string>
#include <vector>

#include "engine/job.h"

// Empty on success; else why the list cannot be read. from "-" is stdin.
std::string ReadFileList(const char* from, bool nulSeparated, std::vector<std::string>& names);

// The job's source: each listed file, in the list's order, with its
// absolute path (as the journal records it). A name that is missing, not a
// regular file, or a link without followLinks is named as a problem.
FileSource ListedFiles(std::vector<std::string> names, bool followLinks);
