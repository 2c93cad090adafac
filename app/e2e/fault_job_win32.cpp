// The Start command's job in the fault-test build: a find text that names a
// fault raises it inside the job, so that the tests can watch it reach the
// fatal error report. Any other find text runs the real job.
#include <cstring>
#include <stdexcept>

#include "app/dialog_job_win32.h"
#include "engine/replace_job.h"

// The faulting instruction of each is at a fixed offset from the function's
// address, which the tests read from the executable's symbol table.
extern "C" {

// Writes to address 0: an access violation at offset 0.
[[gnu::naked, gnu::noinline]] void QmFaultAccess() {
  asm("movl $0, 0");
}

// Divides by a register just cleared: an integer division by zero at offset 2.
[[gnu::naked, gnu::noinline]] void QmFaultDivide() {
  asm("xorl %ecx, %ecx\n\t"
      "divl %ecx");
}

// ud2: the platform's illegal-instruction code, outside the table, at offset 0.
[[gnu::naked, gnu::noinline]] void QmFaultIllegal() {
  asm("ud2");
}

// 1 / 0 on the x87 with the zero-divide exception unmasked: the fault
// surfaces at the fwait and names the division, at offset 18.
[[gnu::naked, gnu::noinline]] void QmFaultFloatDivide() {
  asm("subl $4, %esp\n\t"
      "fnstcw (%esp)\n\t"
      "andw $0xFFFB, (%esp)\n\t"
      "fldcw (%esp)\n\t"
      "fldz\n\t"
      "fld1\n\t"
      "fdivp\n\t"
      "fwait");
}
}

namespace {

[[noreturn]] void Throw() {
  throw std::runtime_error("test fault thrown by the job");
}

// Recurses until the stack is used up; the volatile frame keeps every call,
// the volatile flag keeps the compiler from calling the recursion endless.
volatile bool gRecurse = true;

[[gnu::noinline]] unsigned Recurse(unsigned depth) {
  volatile char frame[4096];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  return gRecurse ? Recurse(depth + 1) + frame[0] : 0;
}

void OverflowStack() {
  Recurse(0);
}

struct Trigger {
  const char* findText;
  void (*raise)();
};

constexpr Trigger kTriggers[] = {
    {"#fault:access", QmFaultAccess},   {"#fault:divide", QmFaultDivide},
    {"#fault:illegal", QmFaultIllegal}, {"#fault:float", QmFaultFloatDivide},
    {"#fault:stack", OverflowStack},    {"#fault:throw", Throw},
};

}  // namespace

void RunDialogJob(Settings& settings, JobCounters& counters) {
  for (const Trigger& trigger : kTriggers) {
    if (std::strcmp(settings.find, trigger.findText) == 0) trigger.raise();
  }
  RunReplaceJob(settings.path, settings.mask, settings.find, settings.replace,
                settings.casesensitive, settings.subdir, counters.filesFound, counters.filesChanged,
                counters.replacements);
}
