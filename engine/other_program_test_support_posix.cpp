#include <sys/wait.h>

#include <cstdlib>

#include "engine/other_program_test_support.h"

namespace {

bool RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The tests' paths and lines hold no single quote.
bool AppendFromOtherProcess(const std::string& path, const std::string& line) {
  return RunShell("printf '%s\\n' '" + line + "' >> '" + path + "'");
}

bool TruncateFromOtherProcess(const std::string& path) {
  return RunShell(": > '" + path + "'");
}
