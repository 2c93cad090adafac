// File access on POSIX: open/read/write/close on descriptors, errno values
// in status.
//
// Share modes: POSIX has no mandatory sharing, and advisory locks bind only
// programs that ask for them (editors do not), so the share part of a
// FileMode is not honoured here: access is what the mode's read/write rights
// give. An advisory lock taken after O_TRUNC would also come too late to
// protect anything.
//
// Descriptors are close-on-exec (handles are not inherited by children) and
// opened non-blocking, so that opening a FIFO by name never waits for a peer;
// on regular files O_NONBLOCK has no effect.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fs/cut_name.h"
#include "fs/file_access.h"
#include "fs/record_rules.h"

namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int AccessFlags(FileMode mode) {
  if (!ModePermitsWrite(mode)) return O_RDONLY;
  return ModePermitsRead(mode) ? O_RDWR : O_WRONLY;
}

uint32_t LastError() {
  return errno != 0 ? static_cast<uint32_t>(errno) : 1u;
}

// Records the outcome of an open: a directory is refused as the Windows open
// of a folder is; isDisk tells regular files and block devices apart from
// pipes, sockets and terminals.
void FinishOpen(FileRecord& record, int descriptor) {
  record.handle = descriptor;
  if (descriptor < 0) {
    record.handle = kInvalidFileHandle;
    record.status = LastError();
    return;
  }
  struct stat info;
  const bool described = fstat(descriptor, &info) == 0;
  if (described && S_ISDIR(info.st_mode)) {
    close(descriptor);
    record.handle = kInvalidFileHandle;
    record.status = EISDIR;
    return;
  }
  record.status = 0;
  record.isDisk = described && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
}

}  // namespace

void FileOpen(FileRecord& record, const char* name, FileMode mode) {
  BeginOpen(record, mode, false);
  const CutName cut(name);
  FinishOpen(record, open(cut.text, AccessFlags(mode) | kOpenFlags));
}

// O_TRUNC empties an existing file at once, before anything is written; the
// file keeps its owner and permissions, and a new one gets 0666 less the umask.
void FileCreate(FileRecord& record, const char* name) {
  BeginOpen(record, FileMode::ReadWriteExclusive, true);  // nothing to read yet
  const CutName cut(name);
  FinishOpen(record, open(cut.text, O_RDWR | O_CREAT | O_TRUNC | kOpenFlags, 0666));
}

void FileRead(FileRecord& record, void* destination, uint32_t size) {
  if (!BeginTransfer(record, ModePermitsRead(record.mode), size)) return;
  const ssize_t moved = read(static_cast<int>(record.handle), destination, size);
  if (moved < 0) {
    record.status = LastError();
    return;
  }
  record.count = static_cast<uint32_t>(moved);
  if (record.count < size) record.atEnd = 1;
}

void FileWrite(FileRecord& record, const void* source, uint32_t size) {
  if (!BeginTransfer(record, ModePermitsWrite(record.mode), size)) return;
  const ssize_t moved = write(static_cast<int>(record.handle), source, size);
  if (moved < 0) {
    record.status = LastError();
    return;
  }
  record.count = static_cast<uint32_t>(moved);
}

// On Linux close() releases the descriptor even when it reports an error
// (EIO, EINTR), so the record lets go of it either way: keeping the number
// would let a later close hit a descriptor that has since been reused.
void FileClose(FileRecord& record) {
  const int descriptor = static_cast<int>(record.handle);
  record.status = close(descriptor) == 0 ? 0 : LastError();
  record.handle = kInvalidFileHandle;
}
