// Files on POSIX: openat relative to the folder's descriptor, pread and
// pwrite in loops, ftruncate.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fs/native_file.h"
#include "fs/native_folder.h"

namespace {

// A failed call that left errno at 0 would otherwise read as success (0), so EIO is reported in
// that case.
SystemError LastError() {
  return errno != 0 ? static_cast<SystemError>(errno) : EIO;
}

int Descriptor(const NativeFile& file) {
  return static_cast<int>(file.Handle());
}

// Non-blocking so that a name that became a FIFO never waits for a peer.
int OpenFlags(FileAccess access, bool followLinks) {
  // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY stops a terminal
  // device from becoming the controlling terminal.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= access == FileAccess::Read ? O_RDONLY : O_RDWR;
  // With O_NOFOLLOW, openat fails (ELOOP) when the last component of name is a symbolic link.
  if (!followLinks) flags |= O_NOFOLLOW;
  return flags;
}

}  // namespace

// Linux releases the descriptor even when close reports an error.
SystemError NativeFile::Close() {
  // Closing a file that is not open succeeds, so Close may be called again after an earlier Close
  // or a failed open.
  if (!IsOpen()) return 0;
  const int result = close(static_cast<int>(handle_));
  handle_ = kInvalidFileHandle;
  return result == 0 ? 0 : LastError();
}

SystemError OpenFileIn(const NativeFolder& folder, const std::string& name, FileAccess access,
                       bool followLinks, NativeFile& file) {
  const int descriptor = openat(folder.Descriptor(), name.c_str(), OpenFlags(access, followLinks));
  if (descriptor < 0) return LastError();
  // Adopted before the checks below, so each error path closes the descriptor through file.
  file.Adopt(descriptor);
  struct stat info;
  if (fstat(descriptor, &info) != 0) {
    const SystemError error = LastError();
    file.Close();
    return error;
  }
  // Only regular files are ever read or rewritten.
  if (!S_ISREG(info.st_mode)) {
    file.Close();
    // A folder gives EISDIR; FIFOs, devices and sockets give EINVAL.
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  return 0;
}

SystemError StampOf(const NativeFile& file, FileStamp& stamp) {
  struct stat info;
  if (fstat(Descriptor(file), &info) != 0) return LastError();
  stamp.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  stamp.size = static_cast<uint64_t>(info.st_size);
  // Nanoseconds since the epoch: 5 seconds and 250 nanoseconds give 5000000250.
  stamp.modified = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  return 0;
}

SystemError ReadFully(const NativeFile& file, uint64_t offset, std::span<char> destination,
                      size_t& got) {
  got = 0;
  while (got < destination.size()) {
    // pread leaves the descriptor's own position alone; each pass asks only for what is still
    // missing, at offset plus what has arrived.
    const ssize_t moved = pread(Descriptor(file), destination.data() + got,
                                destination.size() - got, static_cast<off_t>(offset + got));
    // An interrupted read is retried at the same offset.
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return LastError();
    // End of file: the result is still 0, and got may be less than destination.size().
    if (moved == 0) break;
    got += static_cast<size_t>(moved);
  }
  return 0;
}

SystemError WriteFully(const NativeFile& file, uint64_t offset, std::span<const char> source) {
  size_t done = 0;
  while (done < source.size()) {
    const ssize_t moved = pwrite(Descriptor(file), source.data() + done, source.size() - done,
                                 static_cast<off_t>(offset + done));
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return LastError();
    // Nothing moved and no error: the device takes no more.
    if (moved == 0) return ENOSPC;
    done += static_cast<size_t>(moved);
  }
  return 0;
}

SystemError SetFileLength(const NativeFile& file, uint64_t length) {
  // Retried for as long as ftruncate is interrupted by a signal.
  for (;;) {
    if (ftruncate(Descriptor(file), static_cast<off_t>(length)) == 0) return 0;
    if (errno != EINTR) return LastError();
  }
}

SystemError SyncFile(const NativeFile& file) {
  return fsync(Descriptor(file)) == 0 ? 0 : LastError();
}

SystemError SetModifiedTime(const NativeFile& file, int64_t modified) {
  struct timespec times[2];
  // UTIME_OMIT leaves the access time as it is; only the modification time changes.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(modified / 1000000000);
  times[1].tv_nsec = static_cast<long>(modified % 1000000000);
  // C++ division rounds toward zero, so a negative time is normalised: -1500000000 gives -1 s and
  // -500000000 ns, which become -2 s and 500000000 ns.
  if (times[1].tv_nsec < 0) {
    times[1].tv_nsec += 1000000000;
    --times[1].tv_sec;
  }
  return futimens(Descriptor(file), times) == 0 ? 0 : LastError();
}

SystemError CreateHiddenFileIn(const NativeFolder& folder, const std::string& name,
                               NativeFile& file) {
  // O_CREAT with O_EXCL fails with EEXIST for any existing entry of that name, a link included;
  // the 0600 mode is further reduced by the umask.
  const int flags = O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  const int descriptor = openat(folder.Descriptor(), name.c_str(), flags, 0600);
  if (descriptor < 0) return LastError();
  file.Adopt(descriptor);
  return 0;
}

SystemError RemoveFileIn(const NativeFolder& folder, const std::string& name) {
  // Flags 0: unlinkat removes a non-folder entry and refuses a folder.
  return unlinkat(folder.Descriptor(), name.c_str(), 0) == 0 ? 0 : LastError();
}

// posix_fallocate answers with the error itself rather than through errno.
SystemError ReserveFileSpace(const NativeFile& file, uint64_t length) {
  // Nothing to reserve.
  if (length == 0) return 0;
  const int error = posix_fallocate(Descriptor(file), 0, static_cast<off_t>(length));
  // The file system or kernel cannot set room aside; this is reported as success, and writing the
  // bytes checks the space.
  if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) return 0;
  return static_cast<SystemError>(error);
}
