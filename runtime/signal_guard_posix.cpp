/*
 * Fatal signals are caught on an alternate stack and turned into platform exception codes. The
 * process then execs itself as "/proc/self/exe --unhandled-exception <address> code=<8 hex
 * digits>". An uncaught C++ exception reaches the terminate handler and goes the same way with
 * "text=<what>" and its throw address. In the fresh copy, ReadFatalReportRequest recognizes these
 * four arguments and builds the report text.
 */
#include "runtime/signal_guard_posix.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <string>

extern char** environ;

namespace {

constexpr char kReportSwitch[] = "--unhandled-exception";
constexpr char kCodePrefix[] = "code=";
constexpr char kTextPrefix[] = "text=";
constexpr int kFatalSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS};
// A fault within this distance of the stack pointer, on either side, counts as a stack overflow.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;

constexpr size_t kAlternateStackSize = 64 * 1024;

// The handler runs here, so that it still has a stack after an overflow; each
// thread needs one of its own.
alignas(16) char gAlternateStack[kAlternateStackSize];
// Used by ThreadStackGuard. gAlternateStack serves only the thread that calls InstallFatalGuards.
alignas(16) thread_local char tThreadAlternateStack[kAlternateStackSize];

void UseAlternateStack(char* stack, stack_t* previous) {
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = kAlternateStackSize;
  sigaltstack(&alternate, previous);
}

// Writes value as that many upper-case hexadecimal digits and a NUL; usable
// inside a signal handler.
void WriteHex(uint64_t value, int digits, char* out) {
  // Fills from the last digit backwards, so bits beyond digits × 4 are dropped.
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  }
  out[digits] = '\0';
}

uint64_t ReadHex(const char* text) {
  uint64_t value = 0;
  for (; *text != '\0'; ++text) {
    const char c = *text;
    // A non-hex character counts as digit 0, so "1G" reads as 0x10. More than sixteen digits keep
    // only the low 64 bits.
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : 0;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value;
}

// The fresh copy inherits the signal mask, and the signal being handled is
// blocked; it must be deliverable there again.
void UnblockFatalSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kFatalSignals) sigaddset(&set, signalNumber);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Only async-signal-safe calls from here on: execve replaces the process.
[[noreturn]] void ExecReport(uintptr_t address, const char* detail) {
  // Nine bytes on 32-bit and seventeen on 64-bit: the digits plus a NUL.
  char addressDigits[2 * sizeof(uintptr_t) + 1];
  WriteHex(address, 2 * sizeof(uintptr_t), addressDigits);
  char self[] = "/proc/self/exe";
  // Exactly the four arguments that ReadFatalReportRequest requires.
  char* arguments[] = {self, const_cast<char*>(kReportSwitch), addressDigits,
                       const_cast<char*>(detail), nullptr};
  UnblockFatalSignals();
  // Returns only when the exec failed.
  execve(self, arguments, environ);
  static constexpr char kFailed[] = "Unhandled exception; the report could not be shown.\n";
  (void)!write(STDERR_FILENO, kFailed, sizeof kFailed - 1);
  _exit(255);
}

uintptr_t ProgramCounter([[maybe_unused]] const siginfo_t* info, const ucontext_t* context) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(context->uc_mcontext.pc);
#else
  (void)context;
  // Without a known register, the fault address stands in for the program counter.
  return reinterpret_cast<uintptr_t>(info->si_addr);
#endif
}

uintptr_t StackPointer(const ucontext_t* context) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(context->uc_mcontext.sp);
#else
  (void)context;
  // Without a known register, 0 is returned.
  return 0;
#endif
}

void OnFatalSignal(int signalNumber, siginfo_t* info, void* rawContext) {
  const auto* context = static_cast<const ucontext_t*>(rawContext);
  const uint32_t code =
      SignalExceptionCode(signalNumber, info->si_code, reinterpret_cast<uintptr_t>(info->si_addr),
                          StackPointer(context));
  // Holds the five prefix characters, eight digits and a NUL.
  char detail[sizeof kCodePrefix + 8];
  std::memcpy(detail, kCodePrefix, sizeof kCodePrefix - 1);
  WriteHex(code, 8, detail + sizeof kCodePrefix - 1);
  ExecReport(ProgramCounter(info, context), detail);
}

[[noreturn]] void OnTerminate() {
  // The rethrow puts HandOverCurrentException inside a catch block, as it requires.
  if (std::current_exception()) {
    try {
      throw;
    } catch (...) {
      HandOverCurrentException();
    }
  }
  // std::terminate was called without an exception, so the caller's return address is reported.
  HandOverFatalReport(reinterpret_cast<uintptr_t>(__builtin_return_address(0)), "terminate");
}

}  // namespace

uint32_t SignalExceptionCode(int signalNumber, int signalCode, uintptr_t faultAddress,
                             uintptr_t stackPointer) {
  switch (signalNumber) {
    case SIGSEGV:
      // The unsigned subtraction makes this one range test. With sp 0x7FFF0000 and fault
      // 0x7FFEFFF0, the difference from 0x7FFE0000 is 0xFFF0, below 0x20000, so the fault is a
      // stack overflow. A fault below the window wraps to a huge value and fails the test.
      if (faultAddress - (stackPointer - kStackOverflowReach) < 2 * kStackOverflowReach) {
        return 0xC00000FD;
      }
      return 0xC0000005;
    case SIGBUS:
      return 0xC0000005;
    case SIGILL:
      // Other SIGILL codes get 0xC000001D, which is outside the name table, so the report shows
      // its digits.
      return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
      switch (signalCode) {
        case FPE_INTOVF:
          return 0xC0000095;
        case FPE_FLTDIV:
          return 0xC000008E;
        case FPE_FLTOVF:
          return 0xC0000091;
        case FPE_FLTUND:
          return 0xC0000093;
        case FPE_FLTRES:
          return 0xC000008F;
        case FPE_FLTINV:
          return 0xC0000090;
        case FPE_FLTSUB:
          return 0xC000008C;
        default:
          // Integer division by zero and any unlisted code end here.
          return 0xC0000094;
      }
    default:
      return 0xC0000005;
  }
}

void InstallFatalGuards() {
  UseAlternateStack(gAlternateStack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  // SA_ONSTACK runs the handler on the alternate stack. SA_SIGINFO supplies the fault address and
  // the register context.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : kFatalSignals) sigaction(signalNumber, &action, nullptr);
  // The mask may be inherited with these signals blocked, and a blocked fault signal would never
  // reach the handler.
  UnblockFatalSignals();
  std::set_terminate(OnTerminate);
}

ThreadStackGuard::ThreadStackGuard() {
  // previous_ keeps the thread's earlier alternate stack for the destructor to restore.
  UseAlternateStack(tThreadAlternateStack, &previous_);
}

ThreadStackGuard::~ThreadStackGuard() {
  sigaltstack(&previous_, nullptr);
}

void HandOverFatalReport(uintptr_t address, const char* text) {
  char detail[sizeof kTextPrefix + kFatalReportCapacity];
  std::memcpy(detail, kTextPrefix, sizeof kTextPrefix - 1);
  // Copies at most 64 text bytes after the five prefix bytes. The forced NUL in the last of the 70
  // bytes ends the text even when it is longer.
  std::strncpy(detail + sizeof kTextPrefix - 1, text, kFatalReportCapacity);
  detail[sizeof detail - 1] = '\0';
  ExecReport(address, detail);
}

void HandOverCurrentException() {
  const uintptr_t address = LastThrowAddress();
  try {
    throw;
  } catch (const std::exception& error) {
    HandOverFatalReport(address, error.what());
  } catch (...) {
    HandOverFatalReport(address, "unknown exception");
  }
}

bool ReadFatalReportRequest(int argc, char** argv, std::span<char, kFatalReportCapacity> report) {
  // argv[1] is the switch, argv[2] the address digits and argv[3] the detail, as ExecReport passes
  // them.
  if (argc != 4 || std::strcmp(argv[1], kReportSwitch) != 0) return false;
  const uintptr_t address = static_cast<uintptr_t>(ReadHex(argv[2]));
  const std::string_view detail = argv[3];
  constexpr size_t kPrefixLength = sizeof kCodePrefix - 1;
  // Both prefixes are five characters, so one length skips either.
  static_assert(sizeof kTextPrefix == sizeof kCodePrefix);
  if (detail.size() < kPrefixLength) return false;
  const char* rest = argv[3] + kPrefixLength;
  char digits[9];
  const char* text = detail.starts_with(kCodePrefix)
                         ? ExceptionCodeText(static_cast<uint32_t>(ReadHex(rest)), digits)
                         : rest;
  FormatFatalReport(address, text, report);
  return true;
}
