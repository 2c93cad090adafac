// Another program at work on a file, for tests: a separate process that
// appends to the file or empties it. Whether it managed to shows in the file.
#pragma once

#include <string>

void AppendFromOtherProcess(const std::string& path, const std::string& line);
void TruncateFromOtherProcess(const std::string& path);
