#include <cstdlib>

#include "engine/other_program_test_support.h"

// cmd.exe; the tests' paths and lines hold no quote.
void AppendFromOtherProcess(const std::string& path, const std::string& line) {
  std::system(("echo " + line + ">>\"" + path + "\"").c_str());
}

void TruncateFromOtherProcess(const std::string& path) {
  std::system(("type nul>\"" + path + "\"").c_str());
}
