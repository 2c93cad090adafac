// The two last-resort guards of the Windows program: around the entry's work
// and around the dialog procedure's handling of each message. An error that
// no code handles inside a guard (a processor fault, another platform
// exception, a C++ exception) ends in ReportUnhandledException.
#pragma once

#include <cstdint>

using GuardedWork = intptr_t (*)(void* context);

// Runs work(context) and returns its result; never returns when an error
// escapes the work.
intptr_t RunGuarded(GuardedWork work, void* context);

// Shows the "Unhandled exception" box once, then ends the process through
// ExitProgram(255). A second error while the box is up exits at once.
[[noreturn]] void ReportUnhandledException(uintptr_t address, const char* text);
