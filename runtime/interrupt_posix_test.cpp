// Real signals at a process that catches them: the flag and the exit status
// tell which came, nothing ends the process meanwhile, and afterwards it ends
// as the first signal asked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/interrupt.h"

namespace {

struct ChildEnd {
  bool signaled;
  int code;  // the signal, or the exit status
};

template <class Body>
ChildEnd RunInChild(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WEXITSTATUS(status)};
}

TEST(Interrupts, ACaughtSignalOnlySetsTheFlagAndTheFirstOneCounts) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    const ChildEnd end = RunInChild([number] {
      CatchInterrupts();
      if (InterruptRequested().load() || InterruptExitStatus() != 0) _exit(1);
      raise(number);
      raise(SIGINT);  // a second request changes nothing
      _exit(InterruptRequested().load() ? InterruptExitStatus() : 2);
    });
    EXPECT_FALSE(end.signaled) << number;
    EXPECT_EQ(end.code, 128 + number);
  }
}

TEST(Interrupts, AfterTheJobTheProcessEndsAsTheSignalAsked) {
  const ChildEnd end = RunInChild([] {
    CatchInterrupts();
    raise(SIGTERM);
    ReleaseInterrupts();
    EndAsInterrupted();
  });
  EXPECT_TRUE(end.signaled);
  EXPECT_EQ(end.code, SIGTERM);
}

TEST(Interrupts, ReleasedSignalsActAsBefore) {
  const ChildEnd end = RunInChild([] {
    CatchInterrupts();
    ReleaseInterrupts();
    raise(SIGHUP);
  });
  EXPECT_TRUE(end.signaled);
  EXPECT_EQ(end.code, SIGHUP);
}

}  // namespace
