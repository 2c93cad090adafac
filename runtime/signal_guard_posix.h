// The last resort on POSIX systems: a fatal signal or a C++ exception that no
// code handles is handed to a fresh copy of the executable, which shows the
// report and ends with exit code 255. The failed process never returns to its
// own work, so nothing of its run (the settings included) is saved.
#pragma once

#include <signal.h>

#include <cstdint>
#include <span>

#include "runtime/fatal_report.h"

// Installs handlers for SIGSEGV, SIGFPE, SIGILL and SIGBUS on an alternate
// stack (so that a stack overflow is reported too) and a terminate handler.
void InstallFatalGuards();

// For its lifetime, gives the thread that makes it an alternate stack of
// its own, so that the handlers report that thread's stack overflow too;
// the thread's earlier alternate stack comes back at its end.
class ThreadStackGuard {
 public:
  ThreadStackGuard();
  ~ThreadStackGuard();
  ThreadStackGuard(const ThreadStackGuard&) = delete;
  ThreadStackGuard& operator=(const ThreadStackGuard&) = delete;

 private:
  stack_t previous_{};
};

// Replaces the process by a fresh copy of the executable that reports the
// error at address with the given text. Safe to call from a signal handler
// only with a text that is already built.
[[noreturn]] void HandOverFatalReport(uintptr_t address, const char* text);

// The address of the call that raised the latest C++ exception of this
// thread, or 0 before the first one.
uintptr_t LastThrowAddress();

// Reports the exception being handled (call it inside a catch block) with the
// address of the throw that raised it.
[[noreturn]] void HandOverCurrentException();

// The platform exception code that stands for a fatal signal, so that the
// report names it as the Windows program does. A segmentation fault close to
// the stack pointer is a stack overflow.
uint32_t SignalExceptionCode(int signalNumber, int signalCode, uintptr_t faultAddress,
                             uintptr_t stackPointer);

// True when the command line is that of a fresh copy started to show a report;
// report then holds the report's text.
bool ReadFatalReportRequest(int argc, char** argv, std::span<char, kFatalReportCapacity> report);
