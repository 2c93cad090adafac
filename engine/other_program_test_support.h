// Another program at work on a file, for tests: a separate process that
// appends to the file or empties it. True when it managed to.
#pragma once

#include <string>

bool AppendFromOtherProcess(const std::string& path, const std::string& line);
bool TruncateFromOtherProcess(const std::string& path);
