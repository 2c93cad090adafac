#include <cstdlib>

#include "engine/other_program_test_support.h"

// cmd.exe fails the redirection, and exits with 1, when the file is shared
// for reading only. The tests' paths and lines hold no quote.
bool AppendFromOtherProcess(const std::string& path, const std::string& line) {
  return std::system(("echo " + line + ">>\"" + path + "\"").c_str()) == 0;
}

bool TruncateFromOtherProcess(const std::string& path) {
  return std::system(("type nul>\"" + path + "\"").c_str()) == 0;
}
