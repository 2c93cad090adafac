#include <windows.h>

#include "runtime/interrupt.h"

namespace {

std::atomic<bool> gRequested{false};
std::atomic<int> gStatus{0};
HANDLE gReleased = nullptr;

// Windows ends the process once a handler returns from a close, log-off or
// shutdown event (and after about five seconds in any case), so the handler
// waits there until the job has finished the files it was writing.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  const bool closing =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  int none = 0;
  gStatus.compare_exchange_strong(none, closing ? 129 : 130);
  gRequested.store(true);
  if (closing && gReleased != nullptr) WaitForSingleObject(gReleased, INFINITE);
  return TRUE;
}

}  // namespace

void CatchInterrupts() {
  if (gReleased == nullptr) gReleased = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

const std::atomic<bool>& InterruptRequested() {
  return gRequested;
}

int InterruptExitStatus() {
  return gStatus.load();
}

void ReleaseInterrupts() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  if (gReleased != nullptr) SetEvent(gReleased);
}

void EndAsInterrupted() {
  ExitProcess(static_cast<UINT>(gStatus.load()));
}
