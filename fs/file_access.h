// File access: open, create (truncating), read, write, close through a
// caller-owned FileRecord. Nothing here throws, allocates, prints or retries:
// every outcome is left in the record's status (0 success, otherwise the
// platform's error code; 5 when the record's mode forbids the transfer).
// Each read and each write is exactly one platform call.
#pragma once

#include <cstdint>

// A platform file handle held as an integer: a HANDLE on Windows, a
// descriptor on POSIX. All bits set means no open file.
using FileHandle = intptr_t;
inline constexpr FileHandle kInvalidFileHandle = -1;

// Status set when the mode forbids a transfer (ERROR_ACCESS_DENIED).
inline constexpr uint32_t kModeViolation = 5;

enum class FileMode : uint8_t {
  ReadDenyNone = 0,
  ReadDenyWrite = 1,
  ReadExclusive = 2,
  ReadWriteDenyNone = 3,
  ReadWriteDenyWrite = 4,
  ReadWriteExclusive = 5,
  WriteDenyNone = 6,
  WriteExclusive = 7,
};

struct FileRecord {
  uint32_t status = 0;  // outcome of the last operation
  uint32_t count = 0;   // bytes moved by the last read or write
  FileHandle handle = kInvalidFileHandle;
  FileMode mode = FileMode::ReadDenyNone;
  uint8_t atEnd = 0;   // the last read delivered fewer bytes than asked
  uint8_t isDisk = 0;  // the open file is a disk file
};

// Mode checks shared by the backends: reads for modes 0..5, writes for 3..7.
constexpr bool ModePermitsRead(FileMode mode) {
  return static_cast<uint8_t>(mode) <= 5;
}
constexpr bool ModePermitsWrite(FileMode mode) {
  return static_cast<uint8_t>(mode) >= 3 && static_cast<uint8_t>(mode) <= 7;
}

// Names longer than 260 characters are cut there before the platform sees them.
void FileOpen(FileRecord& record, const char* name, FileMode mode);
void FileCreate(FileRecord& record, const char* name);
void FileRead(FileRecord& record, void* destination, uint32_t size);
void FileWrite(FileRecord& record, const void* source, uint32_t size);
void FileClose(FileRecord& record);
