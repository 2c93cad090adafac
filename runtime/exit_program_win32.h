// The one way the Windows program ends.
#pragma once

// Runs the runtime's termination procedures (functions registered with
// atexit, static destructors, stream flushes), then ExitProcess(code).
[[noreturn]] void ExitProgram(int code);
