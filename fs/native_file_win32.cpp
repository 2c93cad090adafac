// Files on Win32: CreateFileW by the folder's full path and the name, ReadFile
// and WriteFile at explicit offsets in loops, SetEndOfFile. A file opened
// for rewriting shares reading only, so no other program writes it while it
// is rewritten.
#include <windows.h>

#include "fs/native_file.h"
#include "fs/native_folder.h"
#include "fs/wide_path_win32.h"

namespace {

HANDLE Win32Handle(const NativeFile& file) {
  return reinterpret_cast<HANDLE>(file.Handle());
}

// Splits the 64-bit offset into two DWORD halves: 0x100000005 gives Offset 5 and OffsetHigh 1;
// ReadFile and WriteFile on a synchronous handle start at this offset.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// Transfers of at most 1 GiB, so that a count always fits a DWORD.
constexpr size_t kLargestTransfer = size_t{1} << 30;

// A remaining count of 3 GiB is moved in three passes of 1 GiB; 100 bytes are moved in one pass.
DWORD TransferSize(size_t remaining) {
  return static_cast<DWORD>(remaining < kLargestTransfer ? remaining : kLargestTransfer);
}

}  // namespace

SystemError NativeFile::Close() {
  if (!IsOpen()) return 0;
  const BOOL closed = CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kInvalidFileHandle;
  return closed ? 0 : GetLastError();
}

SystemError OpenFileIn(const NativeFolder& folder, const std::string& name, FileAccess access,
                       bool followLinks, NativeFile& file) {
  // The full path ends in a backslash, so the name is simply appended; the open is by path, not
  // relative to a handle of the folder.
  const std::wstring path = LongPathForm(folder.FullPath() + name);
  const bool write = access == FileAccess::ReadWrite;
  const DWORD rights = write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  // Leaving out FILE_SHARE_WRITE makes another program's open for writing fail with a sharing
  // violation; no mode shares delete, so the file cannot be deleted while open.
  const DWORD share = write ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  // FILE_FLAG_OPEN_REPARSE_POINT opens a reparse point itself instead of what it points to.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  // bInheritHandle FALSE keeps the handle out of child processes.
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  const HANDLE handle =
      CreateFileW(path.c_str(), rights, share, &security, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  // Adopted before the checks below, so each error path closes the handle through file.
  file.Adopt(reinterpret_cast<FileHandle>(handle));
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    const SystemError error = GetLastError();
    file.Close();
    return error;
  }
  // A reparse point opened as itself is a link, not a file to rewrite.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      GetFileType(handle) != FILE_TYPE_DISK) {
    file.Close();
    return ERROR_CANT_ACCESS_FILE;
  }
  return 0;
}

SystemError StampOf(const NativeFile& file, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Win32Handle(file), &info)) return GetLastError();
  stamp.identity = {info.dwVolumeSerialNumber,
                    (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  stamp.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // FILETIME counts 100-nanosecond intervals since 1601, so on Windows the stamp's modified time
  // is in those units, not POSIX nanoseconds.
  stamp.modified = static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                        info.ftLastWriteTime.dwLowDateTime);
  return 0;
}

SystemError ReadFully(const NativeFile& file, uint64_t offset, std::span<char> destination,
                      size_t& got) {
  got = 0;
  while (got < destination.size()) {
    OVERLAPPED position = At(offset + got);
    DWORD moved = 0;
    if (!ReadFile(Win32Handle(file), destination.data() + got,
                  TransferSize(destination.size() - got), &moved, &position)) {
      const DWORD error = GetLastError();
      // A synchronous read that starts at or past the end can fail with ERROR_HANDLE_EOF; it is
      // treated as the end of the file, not an error.
      return error == ERROR_HANDLE_EOF ? 0 : error;
    }
    // Zero bytes read is the end of the file, so got stays short of the destination's size.
    if (moved == 0) break;
    got += moved;
  }
  return 0;
}

SystemError WriteFully(const NativeFile& file, uint64_t offset, std::span<const char> source) {
  size_t done = 0;
  while (done < source.size()) {
    OVERLAPPED position = At(offset + done);
    DWORD moved = 0;
    if (!WriteFile(Win32Handle(file), source.data() + done, TransferSize(source.size() - done),
                   &moved, &position)) {
      return GetLastError();
    }
    // A write that moves nothing and reports no error is treated as a full disk.
    if (moved == 0) return ERROR_DISK_FULL;
    done += moved;
  }
  return 0;
}

SystemError SetFileLength(const NativeFile& file, uint64_t length) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(length);
  // SetEndOfFile cuts or extends at the file pointer, so the pointer is moved there first; the
  // reads and writes here pass their own offsets, so this move does not disturb them.
  if (!SetFilePointerEx(Win32Handle(file), end, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(Win32Handle(file))) {
    return GetLastError();
  }
  return 0;
}

SystemError SyncFile(const NativeFile& file) {
  return FlushFileBuffers(Win32Handle(file)) ? 0 : GetLastError();
}

SystemError SetModifiedTime(const NativeFile& file, int64_t modified) {
  FILETIME time;
  // Splits the value back into the two halves that StampOf joined.
  time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(modified));
  time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(modified) >> 32);
  // The null creation and access times are left as they are.
  return SetFileTime(Win32Handle(file), nullptr, nullptr, &time) ? 0 : GetLastError();
}

// Shared for reading only, as a file being rewritten is.
SystemError CreateHiddenFileIn(const NativeFolder& folder, const std::string& name,
                               NativeFile& file) {
  const std::wstring path = LongPathForm(folder.FullPath() + name);
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  &security, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  file.Adopt(reinterpret_cast<FileHandle>(handle));
  return 0;
}

SystemError RemoveFileIn(const NativeFolder& folder, const std::string& name) {
  const std::wstring path = LongPathForm(folder.FullPath() + name);
  return DeleteFileW(path.c_str()) ? 0 : GetLastError();
}

// The allocation size sets clusters aside without moving the end of the
// file; a file system that keeps no such size says so, and writing is the
// check there.
SystemError ReserveFileSpace(const NativeFile& file, uint64_t length) {
  // Nothing to reserve.
  if (length == 0) return 0;
  FILE_ALLOCATION_INFO allocation;
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
  if (SetFileInformationByHandle(Win32Handle(file), FileAllocationInfo, &allocation,
                                 sizeof allocation)) {
    return 0;
  }
  const DWORD error = GetLastError();
  // These errors mean the file system keeps no allocation size; they are reported as success.
  const bool unsupported = error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
                           error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_INVALID_PARAMETER;
  return unsupported ? 0 : error;
}
