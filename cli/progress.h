// The progress line on stderr: files searched and bytes read, redrawn a few
// times a second once the job has run for half a second, and erased at the
// end. Only for a terminal; the caller decides.
#pragma once

#include <mutex>

class ReplaceJob;

// The job must outlive the line.
void StartProgressLine(const ReplaceJob& job);
void StopProgressLine();

// Held by anyone who writes to the terminal while the line may be shown;
// EraseProgressLine then clears the line so the message starts on a clean
// row (the next redraw puts the line back).
std::mutex& ConsoleLock();
void EraseProgressLine();
