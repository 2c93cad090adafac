// The program's own files on Win32. Windows' locks keep other handles from
// reading the bytes they cover, so the lock covers one byte far beyond any
// content: it only says "in use".
#include <windows.h>

#include "fs/own_file.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

SystemError Adopted(HANDLE handle, NativeFile& file) {
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  file.Adopt(reinterpret_cast<FileHandle>(handle));
  return 0;
}

HANDLE Open(const std::string& path, DWORD rights, DWORD disposition) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  return CreateFileA(path.c_str(), rights, kShareAll, &security, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

}  // namespace

SystemError CreateOwnFile(const std::string& path, NativeFile& file) {
  return Adopted(Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW), file);
}

SystemError OpenOwnFile(const std::string& path, FileAccess access, NativeFile& file) {
  const DWORD rights = access == FileAccess::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  return Adopted(Open(path, rights, OPEN_EXISTING), file);
}

SystemError RemoveOwnFile(const std::string& path) {
  return DeleteFileA(path.c_str()) ? 0 : GetLastError();
}

SystemError TryLockFile(const NativeFile& file, bool& locked) {
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  const HANDLE handle = reinterpret_cast<HANDLE>(file.Handle());
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    locked = true;
    return 0;
  }
  const DWORD error = GetLastError();
  locked = false;
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? 0 : error;
}

uint64_t CurrentProcessId() {
  return GetCurrentProcessId();
}
