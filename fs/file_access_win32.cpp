// File access on Win32: CreateFileA with the access and share rights of the
// record's mode, one ReadFile or WriteFile per transfer, GetLastError codes
// in status.
#include <windows.h>

#include "fs/cut_name.h"
#include "fs/file_access.h"
#include "fs/record_rules.h"

namespace {

struct ModeRights {
  DWORD access;
  DWORD share;
};

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// Indexed by FileMode.
constexpr ModeRights kModeRights[] = {
    {GENERIC_READ, kShareReadWrite},
    {GENERIC_READ, FILE_SHARE_READ},
    {GENERIC_READ, 0},
    {kReadWrite, kShareReadWrite},
    {kReadWrite, FILE_SHARE_READ},
    {kReadWrite, 0},
    {GENERIC_WRITE, kShareReadWrite},
    {GENERIC_WRITE, 0},
};

static_assert(sizeof(SECURITY_ATTRIBUTES) == 12, "the 32-bit layout");

HANDLE Handle(const FileRecord& record) {
  return reinterpret_cast<HANDLE>(record.handle);
}

// The handle is not inherited by child processes.
HANDLE OpenFile(const char* name, DWORD access, DWORD share, DWORD disposition) {
  const CutName cut(name);
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  return CreateFileA(cut.text, access, share, &security, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// False, with status set, when the open failed.
bool KeepHandle(FileRecord& record, HANDLE handle) {
  record.handle = reinterpret_cast<FileHandle>(handle);
  if (handle == INVALID_HANDLE_VALUE) {
    record.status = GetLastError();
    return false;
  }
  return true;
}

void FinishOpen(FileRecord& record) {
  record.status = 0;
  record.isDisk = GetFileType(Handle(record)) == FILE_TYPE_DISK;
}

}  // namespace

void FileOpen(FileRecord& record, const char* name, FileMode mode) {
  BeginOpen(record, mode, false);
  const ModeRights& rights = kModeRights[static_cast<uint8_t>(mode)];
  if (!KeepHandle(record, OpenFile(name, rights.access, rights.share, OPEN_EXISTING))) return;
  FinishOpen(record);
}

// SetEndOfFile at position 0 empties the file at once, before anything is
// written, whatever CREATE_ALWAYS left in it.
void FileCreate(FileRecord& record, const char* name) {
  BeginOpen(record, FileMode::ReadWriteExclusive, true);  // nothing to read yet
  if (!KeepHandle(record, OpenFile(name, kReadWrite, 0, CREATE_ALWAYS))) return;
  SetEndOfFile(Handle(record));
  FinishOpen(record);
}

void FileRead(FileRecord& record, void* destination, uint32_t size) {
  if (!BeginTransfer(record, ModePermitsRead(record.mode), size)) return;
  DWORD moved = 0;
  const BOOL done = ReadFile(Handle(record), destination, size, &moved, nullptr);
  record.count = moved;
  if (!done) {
    record.status = GetLastError();
    return;
  }
  if (record.count < size) record.atEnd = 1;
}

void FileWrite(FileRecord& record, const void* source, uint32_t size) {
  if (!BeginTransfer(record, ModePermitsWrite(record.mode), size)) return;
  DWORD moved = 0;
  const BOOL done = WriteFile(Handle(record), source, size, &moved, nullptr);
  record.count = moved;
  if (!done) record.status = GetLastError();
}

void FileClose(FileRecord& record) {
  if (!CloseHandle(Handle(record))) {
    record.status = GetLastError();
    return;
  }
  record.status = 0;
  record.handle = kInvalidFileHandle;
}
