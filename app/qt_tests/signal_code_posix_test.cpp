// Which platform exception code, and so which report text, a fatal signal gets.
#include <gtest/gtest.h>
#include <signal.h>

#include "runtime/fatal_report.h"
#include "runtime/signal_guard_posix.h"

namespace {

struct SignalCase {
  int signalNumber;
  int signalCode;
  uintptr_t faultAddress;
  const char* text;
};

constexpr uintptr_t kStack = 0x7FFF00000000;

constexpr SignalCase kCases[] = {
    {SIGSEGV, SEGV_MAPERR, 0, "ACCESS_VIOLATION"},
    {SIGSEGV, SEGV_ACCERR, 0x1000, "ACCESS_VIOLATION"},
    {SIGSEGV, SEGV_MAPERR, kStack - 8, "STACK_OVERFLOW"},
    {SIGSEGV, SEGV_MAPERR, kStack - 200 * 1024, "ACCESS_VIOLATION"},
    {SIGBUS, BUS_ADRERR, 0x5000, "ACCESS_VIOLATION"},
    {SIGFPE, FPE_INTDIV, 0, "DIVIDE_BY_ZERO"},
    {SIGFPE, FPE_FLTDIV, 0, "DIVIDE_BY_ZERO"},
    {SIGFPE, FPE_FLTOVF, 0, "FLOAT_OVERFLOW"},
    {SIGFPE, FPE_FLTUND, 0, "FLOAT_UNDERFLOW"},
    {SIGFPE, FPE_FLTRES, 0, "FLOAT_INEXACT"},
    {SIGFPE, FPE_INTOVF, 0, "C0000095"},
    {SIGFPE, FPE_FLTINV, 0, "C0000090"},
    {SIGILL, ILL_PRVOPC, 0, "ILLEGAL_INSTRUCTION"},
    {SIGILL, ILL_ILLOPN, 0, "C000001D"},
    {SIGILL, ILL_ILLOPC, 0, "C000001D"},
};

TEST(SignalExceptionCode, NamesEachSignalAsTheReportDoes) {
  for (const SignalCase& c : kCases) {
    char digits[9];
    const uint32_t code = SignalExceptionCode(c.signalNumber, c.signalCode, c.faultAddress, kStack);
    EXPECT_TRUE(IsReportableCode(code));
    EXPECT_STREQ(ExceptionCodeText(code, digits), c.text)
        << "signal " << c.signalNumber << ", code " << c.signalCode;
  }
}

TEST(ReadFatalReportRequest, BuildsTheReportFromTheCommandLine) {
  char program[] = "vornalt", option[] = "--unhandled-exception", address[] = "00401A2B";
  char code[] = "code=C0000005", text[] = "text=bad things", other[] = "--other";
  char report[kFatalReportCapacity];

  char* fromSignal[] = {program, option, address, code};
  ASSERT_TRUE(ReadFatalReportRequest(4, fromSignal, report));
  EXPECT_STREQ(report, sizeof(uintptr_t) == 8 ? "at 0000000000401A2B -> ACCESS_VIOLATION"
                                              : "at 00401A2B -> ACCESS_VIOLATION");
  char* fromException[] = {program, option, address, text};
  ASSERT_TRUE(ReadFatalReportRequest(4, fromException, report));
  EXPECT_STREQ(report + 3 + 2 * sizeof(uintptr_t), " -> bad things");

  char* plain[] = {program};
  EXPECT_FALSE(ReadFatalReportRequest(1, plain, report));
  char* foreign[] = {program, other, address, code};
  EXPECT_FALSE(ReadFatalReportRequest(4, foreign, report));
}

}  // namespace
