/*
 * POSIX side of the interrupt interface. CatchInterrupts installs one handler for three signals
 * and keeps their earlier actions. The handler records only the first signal and sets the flag,
 * and ReleaseInterrupts puts the earlier actions back.
 */
#include <signal.h>
#include <unistd.h>

#include "runtime/interrupt.h"

namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> gRequested{false};
std::atomic<int> gFirstSignal{0};
// Indexed like kCaught and restored by ReleaseInterrupts.
struct sigaction gPrevious[3];

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "set from a signal handler");

void OnSignal(int number) {
  int none = 0;
  // Succeeds only while nothing is stored yet, so a later signal never replaces the first.
  gFirstSignal.compare_exchange_strong(none, number);
  gRequested.store(true);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Calls under way go on; the writer loops over short transfers anyway.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kCaught[i], &action, &gPrevious[i]);
}

const std::atomic<bool>& InterruptRequested() {
  return gRequested;
}

int InterruptExitStatus() {
  const int number = gFirstSignal.load();
  // Follows the 128 + signal convention, so SIGTERM, which is 15, gives 143.
  return number == 0 ? 0 : 128 + number;
}

void ReleaseInterrupts() {
  for (int i = 0; i < 3; ++i) sigaction(kCaught[i], &gPrevious[i], nullptr);
}

void EndAsInterrupted() {
  const int number = gFirstSignal.load();
  // The default action is restored so the re-raised signal ends the process as uncaught.
  signal(number, SIG_DFL);
  raise(number);
  // Reached only if the raise did not end the process. The status still tells which signal came.
  _exit(128 + number);
}
