/*
 * Draws a status line on stderr from a background thread. StartProgressLine records the job and
 * starts a painter thread that stays quiet for 500 ms, then redraws the job's counts every 200 ms.
 * StopProgressLine sets the stop flag, wakes and joins the painter, then erases the line. Other
 * writers take ConsoleLock and call EraseProgressLine so the line and their output never
 * interleave; shownWidth tells how much to blank.
 */
#include "cli/progress.h"

#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <thread>

#include "engine/job.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

struct ProgressLine {
  std::mutex console;
  std::mutex stateLock;
  std::condition_variable stopRequested;
  bool stopping;
  int shownWidth;  // characters of the line now on screen; 0: none
  std::thread painter;
  const ReplaceJob* job;
};

ProgressLine gProgress;

void DrawLine() {
  const JobProgress progress = gProgress.job->Progress();
  char line[96];
  const int width =
      std::snprintf(line, sizeof line, "%" PRIu32 " files searched, %.1f MiB read",
                    progress.filesSearched, static_cast<double>(progress.bytesRead) / (1 << 20));
  std::lock_guard guard(gProgress.console);
  EraseProgressLine();
  std::fputs(line, stderr);
  std::fflush(stderr);
  gProgress.shownWidth = width;
}

void PaintUntilStopped() {
  const Clock::time_point shownFrom = Clock::now() + kQuietStart;
  std::unique_lock guard(gProgress.stateLock);
  // wait_until returns the predicate's value, so true means Stop came within the first 500 ms:
  // nothing was drawn and there is nothing to erase.
  if (gProgress.stopRequested.wait_until(guard, shownFrom, [] { return gProgress.stopping; })) {
    return;
  }
  do {
    DrawLine();
  } while (
      !gProgress.stopRequested.wait_for(guard, kRedrawInterval, [] { return gProgress.stopping; }));
}

}  // namespace

std::mutex& ConsoleLock() {
  return gProgress.console;
}

// Callers hold the console mutex, as DrawLine and StopProgressLine do, so shownWidth and the
// screen stay in step.
void EraseProgressLine() {
  if (gProgress.shownWidth == 0) return;
  // The %* width pads "" to shownWidth spaces, e.g. 30 blanks between two carriage returns,
  // leaving the cursor at column 0.
  std::fprintf(stderr, "\r%*s\r", gProgress.shownWidth, "");
  gProgress.shownWidth = 0;
}

void StartProgressLine(const ReplaceJob& job) {
  gProgress.job = &job;
  gProgress.stopping = false;
  gProgress.painter = std::thread(PaintUntilStopped);
}

void StopProgressLine() {
  {
    std::lock_guard guard(gProgress.stateLock);
    // Setting the flag under stateLock means the painter cannot check the predicate, miss the
    // flag, and then sleep through the notify.
    gProgress.stopping = true;
  }
  gProgress.stopRequested.notify_all();
  // Joining before the final erase ensures no redraw can put the line back afterwards.
  gProgress.painter.join();
  std::lock_guard guard(gProgress.console);
  EraseProgressLine();
  std::fflush(stderr);
}
