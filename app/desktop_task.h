// Work of the desktop program that runs off the window's thread: a
// replacement job, a preview, an undo, the saving of a patch. The window
// starts it on the job's thread, shows its progress a few times a second,
// may cancel it, and shows its report once it has run.
#pragma once

#include <cstdint>
#include <string>

struct TaskProgress {
  uint32_t done = 0;   // files handled so far
  uint32_t total = 0;  // files in all; 0 while the count is not known
  std::string counts;  // what was done so far, in words
  std::string folder;  // where the work is now; empty when it has no place
};

class DesktopTask {
 public:
  virtual ~DesktopTask() = default;
  // The work itself, once, on the job's thread.
  virtual void Run() = 0;
  // From any thread: no new file is started; a file being written is
  // finished or put back, never cut.
  virtual void Cancel() = 0;
  // From any thread, while the work runs and after.
  virtual TaskProgress Progress() const = 0;
  // Once Run has returned: what was done, for the report box.
  virtual std::string Report() const = 0;
};
