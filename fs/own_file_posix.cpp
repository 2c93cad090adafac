// The program's own files on POSIX: created 0600 with O_EXCL, locked with
// flock (advisory, whole file; reading is never blocked).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "fs/own_file.h"

namespace {

// An errno of 0 after a failed call becomes EIO, so that a failure never reads as success.
SystemError LastError() {
  return errno != 0 ? static_cast<SystemError>(errno) : EIO;
}

// A negative descriptor from open returns the error from errno; otherwise the descriptor goes to
// file.Adopt.
SystemError Adopted(int descriptor, NativeFile& file) {
  if (descriptor < 0) return LastError();
  file.Adopt(descriptor);
  return 0;
}

}  // namespace

SystemError CreateOwnFile(const std::string& path, NativeFile& file) {
  // O_EXCL with O_CREAT fails when the path already exists, and O_NOFOLLOW refuses a final
  // symbolic link; the umask still applies to the mode 0600.
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  return Adopted(open(path.c_str(), flags, 0600), file);
}

SystemError OpenOwnFile(const std::string& path, FileAccess access, NativeFile& file) {
  const int flags = O_CLOEXEC | (access == FileAccess::Read ? O_RDONLY : O_RDWR);
  return Adopted(open(path.c_str(), flags), file);
}

SystemError RemoveOwnFile(const std::string& path) {
  return unlink(path.c_str()) == 0 ? 0 : LastError();
}

SystemError TryLockFile(const NativeFile& file, bool& locked) {
  // The loop repeats only when a signal interrupted flock (EINTR); EWOULDBLOCK means another open
  // file holds the lock and reports locked as false, not as an error.
  for (;;) {
    if (flock(static_cast<int>(file.Handle()), LOCK_EX | LOCK_NB) == 0) {
      locked = true;
      return 0;
    }
    if (errno == EWOULDBLOCK) {
      locked = false;
      return 0;
    }
    if (errno != EINTR) return LastError();
  }
}

uint64_t CurrentProcessId() {
  return static_cast<uint64_t>(getpid());
}
