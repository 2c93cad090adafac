// Requests to end the process while a job writes files: SIGINT, SIGTERM and
// SIGHUP on POSIX; Ctrl-C, Ctrl-Break and closing the console on Windows.
// While caught, such a request only sets a flag that the job reads between
// files, so no file is ever cut short; a second request does the same.
#pragma once

#include <atomic>

// From now on until ReleaseInterrupts, requests set the flag.
void CatchInterrupts();
// The flag: true once a request came.
const std::atomic<bool>& InterruptRequested();
// The exit status that tells which request came (130 for SIGINT or Ctrl-C,
// 143 for SIGTERM, 129 for SIGHUP or a closed console), or 0 when none came.
int InterruptExitStatus();
// The platform's own handling comes back; on Windows a console that is being
// closed may now end the process.
void ReleaseInterrupts();
// Ends the process as the first caught request would have ended it, had it
// not been caught: after the job has finished the files it was writing.
[[noreturn]] void EndAsInterrupted();
