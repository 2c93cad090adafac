// GCC has no __try, so the guard builds the i386 structured exception frame
// itself: a registration record linked into the thread's chain at fs:[0]
// for the time of the work. Unlike an unhandled-exception filter it also
// sees faults in a dialog procedure called from another process's
// SendMessage, and unlike a vectored handler it is asked only after every
// handler inside the work has declined.
//
// When the record's handler is asked, it unwinds the frames above its own
// and jumps back into the guard's frame, so the report runs on the guard's
// stack (a stack overflow leaves the faulting stack nearly full).
#include "runtime/fatal_guard_win32.h"

#include <windows.h>

#include <cfloat>
#include <cstdint>
#include <exception>

#include "runtime/exit_program_win32.h"
#include "runtime/fatal_report.h"
#include "runtime/throw_site_win32.h"

static_assert(sizeof(void*) == 4, "the registration record at fs:[0] is the i386 form");

namespace {

// The first two fields are the registration record the system walks; the
// rest belongs to the guard.
struct GuardFrame {
  GuardFrame* previous;
  PEXCEPTION_ROUTINE handler;
  void* resume[5];  // __builtin_setjmp's buffer
  DWORD code;
  uintptr_t address;
};

// Set once the report is under way: an error raised meanwhile, for example
// inside the report box, ends the process at once, without the termination
// procedures, which could wait on locks the failed code holds.
bool gReported = false;

GuardFrame* ChainHead() {
  return reinterpret_cast<GuardFrame*>(__readfsdword(0));
}
void SetChainHead(GuardFrame* frame) {
  __writefsdword(0, reinterpret_cast<DWORD>(frame));
}

EXCEPTION_DISPOSITION NTAPI GuardHandler(EXCEPTION_RECORD* record, void* establisher, CONTEXT*,
                                         void*) {
  constexpr DWORD kUnwinding = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;
  if ((record->ExceptionFlags & kUnwinding) != 0 || !IsReportableCode(record->ExceptionCode)) {
    return ExceptionContinueSearch;
  }
  if (gReported) TerminateProcess(GetCurrentProcess(), 255);
  auto* frame = static_cast<GuardFrame*>(establisher);
  frame->code = record->ExceptionCode;
  frame->address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
  RtlUnwind(frame, nullptr, record, nullptr);
  __builtin_longjmp(frame->resume, 1);
}

[[noreturn]] void ReportPlatformException(DWORD code, uintptr_t address) {
  char digits[9];
  ReportUnhandledException(address, ExceptionCodeText(code, digits));
}

intptr_t RunCatchingThrows(GuardedWork work, void* context) {
  try {
    return work(context);
  } catch (const std::exception& error) {
    ReportUnhandledException(LastThrowSite(), error.what());
  } catch (...) {
    ReportUnhandledException(LastThrowSite(), "C++ exception");
  }
}

}  // namespace

intptr_t RunGuarded(GuardedWork work, void* context) {
  GuardFrame frame{};
  frame.previous = ChainHead();
  frame.handler = GuardHandler;
  SetChainHead(&frame);
  if (__builtin_setjmp(frame.resume) != 0) {
    // Back from the handler: the unwind left this frame at the chain's head.
    // A floating-point fault leaves its exception pending in the FPU, where
    // the next x87 instruction (the report box's own drawing) would raise it
    // again: reset the FPU first.
    SetChainHead(frame.previous);
    _fpreset();
    ReportPlatformException(frame.code, frame.address);
  }
  const intptr_t result = RunCatchingThrows(work, context);
  SetChainHead(frame.previous);
  return result;
}

void ReportUnhandledException(uintptr_t address, const char* text) {
  if (!gReported) {
    gReported = true;
    char report[kFatalReportCapacity];
    FormatFatalReport(address, text, report);
    MessageBoxA(nullptr, report, "Unhandled exception",
                MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  }
  ExitProgram(255);
}
