// The journal folder on Windows: in the user's own profile (local
// application data), which carries the profile's default rights.
#include <windows.h>

#include <cstdlib>

#include "journal/journal_folder.h"

std::string PrepareJournalFolder(std::string& folder) {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || local[0] == '\0')
    return "no folder for the journal: LOCALAPPDATA is not set";
  std::string path = local;
  if (path.back() != '\\') path += '\\';
  path += "vornalt";
  if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return "the journal folder " + path +
           " cannot be created: " + DescribeSystemError(GetLastError());
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return "the journal folder " + path +
           " is not a folder; it is not used (--no-journal runs the job without a journal)";
  }
  folder = path + "\\";
  return {};
}

// NTFS keeps a new file's entry with the file's own flush.
SystemError SyncFolder(const std::string&) {
  return 0;
}
