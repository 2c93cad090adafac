// NativeFolder on Win32: a folder is its path, ending in a backslash, and its
// full path, which the wide calls take in the "\\?\" form, so that paths
// past 260 characters work; names are UTF-8 here and UTF-16 for the system.
// Names are listed with FindFirstFileW and described by opening them without
// any access right (CreateFileW), which also works for folders and for files
// that other programs hold open.
#include <windows.h>

#include <memory>

#include "fs/native_folder.h"
#include "fs/wide_path_win32.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

SystemError LastError() {
  const DWORD error = GetLastError();
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

// Both closers see INVALID_HANDLE_VALUE, which is not null, after a failed open.
struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct SearchCloser {
  void operator()(HANDLE search) const {
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  }
};
using Search = std::unique_ptr<void, SearchCloser>;

uint64_t Join(DWORD high, DWORD low) {
  return (static_cast<uint64_t>(high) << 32) | low;
}

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp stamp;
  stamp.identity = {info.dwVolumeSerialNumber, Join(info.nFileIndexHigh, info.nFileIndexLow)};
  stamp.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
  stamp.modified = static_cast<int64_t>(
      Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  return stamp;
}

// Opens the full path without access rights (a folder needs backup
// semantics; a reparse point is opened itself unless followLink) and reads
// its facts.
SystemError Inspect(const std::string& fullPath, bool followLink, EntryFacts& facts,
                    FileStamp& stamp) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const Handle handle(CreateFileW(LongPathForm(fullPath).c_str(), 0, kShareAll, nullptr,
                                  OPEN_EXISTING, flags, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle.get(), &info)) return LastError();
  facts = FactsOfWindowsAttributes(info.dwFileAttributes);
  stamp = StampOf(info);
  return 0;
}

// Opens the folder at the full path (ending in a backslash) as the careful
// walk enters it: a link only when followLink, and only a folder.
SystemError InspectFolder(const std::string& fullPath, bool followLink, FileIdentity& identity) {
  EntryFacts facts;
  FileStamp stamp;
  if (const SystemError error = Inspect(fullPath, followLink, facts, stamp)) return error;
  if (facts.kind == EntryKind::Link) return ERROR_CANT_RESOLVE_FILENAME;
  if (facts.kind != EntryKind::Folder) return ERROR_DIRECTORY;
  identity = stamp.identity;
  return 0;
}

bool IsDotOrDotDot(std::wstring_view name) {
  return name == L"." || name == L"..";
}

}  // namespace

NativeFolder::~NativeFolder() = default;

SystemError NativeFolder::OpenRoot(std::string path, NativeFolder& root) {
  std::string fullPath = FullPathOf(path);
  if (fullPath.empty()) return LastError();
  if (fullPath.back() != '\\') fullPath += '\\';
  FileIdentity identity;
  if (const SystemError error = InspectFolder(fullPath, true, identity)) return error;
  root.Hold(std::move(path), std::move(fullPath), identity, -1);
  return 0;
}

SystemError NativeFolder::OpenSubfolder(std::string_view name, bool followLink,
                                        NativeFolder& subfolder) const {
  std::string fullPath = fullPath_;
  fullPath.append(name).append(1, '\\');
  FileIdentity identity;
  if (const SystemError error = InspectFolder(fullPath, followLink, identity)) return error;
  std::string path = path_;
  path.append(name).append(1, '\\');
  subfolder.Hold(std::move(path), std::move(fullPath), identity, -1);
  return 0;
}

// Names are matched by the caller: the listing asks for every name.
SystemError NativeFolder::List(std::vector<FolderEntry>& entries) const {
  entries.clear();
  WIN32_FIND_DATAW found;
  const Search search(FindFirstFileW(LongPathForm(fullPath_ + '*').c_str(), &found));
  if (search.get() == INVALID_HANDLE_VALUE) {
    const SystemError error = LastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  do {
    if (IsDotOrDotDot(found.cFileName)) continue;
    entries.push_back(
        {Utf8FromWide(found.cFileName), FactsOfWindowsAttributes(found.dwFileAttributes)});
  } while (FindNextFileW(search.get(), &found));
  const SystemError error = LastError();
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

SystemError NativeFolder::Describe(std::string_view name, bool followLink, EntryFacts& facts,
                                   FileStamp& stamp) const {
  std::string fullPath = fullPath_;
  fullPath.append(name);
  return Inspect(fullPath, followLink, facts, stamp);
}

std::string FullFolderPath(const std::string& path) {
  return FullPathOf(path);
}
