#include "runtime/exit_program_win32.h"

#include <cstdlib>

// The C runtime's exit runs the termination procedures and ends with ExitProcess.
void ExitProgram(int code) {
  std::exit(code);
}
