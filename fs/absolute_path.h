// A path as it reads from any current folder: what the journal records, so
// that a job can be taken back from anywhere.
#pragma once

#include <string>

// path made absolute against the current folder; on Windows also
// normalised. Empty when the current folder cannot be found.
std::string AbsolutePath(const std::string& path);
