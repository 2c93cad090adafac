#include <cstdlib>

#include "engine/other_program_test_support.h"

// The tests' paths and lines hold no single quote.
void AppendFromOtherProcess(const std::string& path, const std::string& line) {
  std::system(("printf '%s\\n' '" + line + "' >> '" + path + "'").c_str());
}

void TruncateFromOtherProcess(const std::string& path) {
  std::system((": > '" + path + "'").c_str());
}
