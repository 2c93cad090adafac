// NativeFolder on Win32 (ANSI API): a folder is its path, ending in a
// backslash; names are listed with FindFirstFileA and described by opening
// them without any access right (CreateFileA), which also works for folders
// and for files that other programs hold open.
#include <windows.h>

#include <memory>

#include "fs/native_folder.h"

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

// Opens path without access rights (a folder needs backup semantics; a
// reparse point is opened itself unless followLink) and reads its facts.
SystemError Inspect(const std::string& path, bool followLink, EntryFacts& facts, FileStamp& stamp) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const Handle handle(
      CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle.get(), &info)) return LastError();
  facts = FactsOfWindowsAttributes(info.dwFileAttributes);
  stamp = StampOf(info);
  return 0;
}

// Opens the folder at path (ending in a backslash) as the careful walk
// enters it: a link only when followLink, and only a folder.
SystemError InspectFolder(const std::string& path, bool followLink, FileIdentity& identity) {
  EntryFacts facts;
  FileStamp stamp;
  if (const SystemError error = Inspect(path, followLink, facts, stamp)) return error;
  if (facts.kind == EntryKind::Link) return ERROR_CANT_RESOLVE_FILENAME;
  if (facts.kind != EntryKind::Folder) return ERROR_DIRECTORY;
  identity = stamp.identity;
  return 0;
}

bool IsDotOrDotDot(std::string_view name) {
  return name == "." || name == "..";
}

}  // namespace

NativeFolder::~NativeFolder() = default;

SystemError NativeFolder::OpenRoot(std::string path, NativeFolder& root) {
  FileIdentity identity;
  if (const SystemError error = InspectFolder(path, true, identity)) return error;
  root.Hold(std::move(path), identity, -1);
  return 0;
}

SystemError NativeFolder::OpenSubfolder(std::string_view name, bool followLink,
                                        NativeFolder& subfolder) const {
  std::string path = path_ + std::string(name) + '\\';
  FileIdentity identity;
  if (const SystemError error = InspectFolder(path, followLink, identity)) return error;
  subfolder.Hold(std::move(path), identity, -1);
  return 0;
}

// Names are matched by the caller: the listing asks for every name.
SystemError NativeFolder::List(std::vector<FolderEntry>& entries) const {
  entries.clear();
  WIN32_FIND_DATAA found;
  const Search search(FindFirstFileA((path_ + '*').c_str(), &found));
  if (search.get() == INVALID_HANDLE_VALUE) {
    const SystemError error = LastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  do {
    if (IsDotOrDotDot(found.cFileName)) continue;
    entries.push_back({found.cFileName, FactsOfWindowsAttributes(found.dwFileAttributes)});
  } while (FindNextFileA(search.get(), &found));
  const SystemError error = LastError();
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

SystemError NativeFolder::Describe(std::string_view name, bool followLink, EntryFacts& facts,
                                   FileStamp& stamp) const {
  return Inspect(path_ + std::string(name), followLink, facts, stamp);
}

// GetFullPathNameA answers with the size it needs when the buffer is short.
std::string FullFolderPath(const std::string& path) {
  std::string full(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);
  }
}
