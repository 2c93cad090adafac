/*
 * Runs work on a new thread under a stack guard, handing any escaping exception over.
 */
#include "app/job_thread.h"
#include "runtime/signal_guard_posix.h"

std::thread StartGuardedThread(std::function<void()> work) {
  return std::thread([work = std::move(work)] {
    const ThreadStackGuard stack;
    try {
      work();
    } catch (...) {
      HandOverCurrentException();
    }
  });
}
