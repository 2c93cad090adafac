// An open folder of the careful walk and what its listing shows. On POSIX it
// is an O_DIRECTORY descriptor, and every name is opened relative to it, so a
// folder renamed or swapped after it was opened cannot redirect the walk. On
// Windows opens are by path (wide calls, names in UTF-8 here): the folder
// holds its full path and the identity it had when it was opened.
//
// Every operation returns 0 or the system's error (errno, GetLastError).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fs/file_identity.h"
#include "fs/system_error.h"

enum class EntryKind : uint8_t { File, Folder, Link, Other };

// What the platform says about one entry. Link means a symbolic link (a
// reparse point on Windows), whatever it points to. Hidden: a name beginning
// with "." on POSIX, the attribute on Windows. System: FIFOs, sockets and
// devices on POSIX (never opened), the attribute on Windows.
struct EntryFacts {
  EntryKind kind = EntryKind::Other;
  bool hidden = false;
  bool system = false;
};

struct FolderEntry {
  std::string name;
  EntryFacts facts;  // as listed: the entry itself, never a link's target
};

class NativeFolder {
 public:
  NativeFolder() = default;
  ~NativeFolder();
  NativeFolder(NativeFolder&& other) noexcept;
  NativeFolder& operator=(NativeFolder&& other) noexcept;
  NativeFolder(const NativeFolder&) = delete;
  NativeFolder& operator=(const NativeFolder&) = delete;

  // Opens the folder at path, which ends in the platform's separator; when
  // path is a link, its target is opened.
  static SystemError OpenRoot(std::string path, NativeFolder& root);

  // Opens the entry name of this folder. A link is refused unless followLink,
  // so a folder swapped for a link after the listing is not entered.
  SystemError OpenSubfolder(std::string_view name, bool followLink, NativeFolder& subfolder) const;

  // Every entry but "." and "..", in the order the platform lists them. Only
  // what the listing itself gives: nothing is opened (a POSIX file system
  // that does not give entry types costs one stat per entry).
  SystemError List(std::vector<FolderEntry>& entries) const;

  // The facts and stamp of the entry name: of the link itself, or of its
  // target when followLink.
  SystemError Describe(std::string_view name, bool followLink, EntryFacts& facts,
                       FileStamp& stamp) const;

  // The folder's path as printed and, on Windows, as opens use it: the root
  // as given, then the names, each followed by the separator.
  const std::string& Path() const { return path_; }
  // The identity the folder had when it was opened.
  const FileIdentity& Identity() const { return identity_; }
#if !defined(_WIN32)
  // For openat and fstatat relative to the folder; owned by the folder.
  int Descriptor() const {
    return descriptor_;
  }
#else
  // The folder's full path in UTF-8, ending in a backslash, for the wide
  // calls that open what it holds (in the "\\?\" form, past 260 characters).
  const std::string& FullPath() const {
    return fullPath_;
  }
#endif

 private:
  // Replaces what this folder holds (releasing the old descriptor, if any).
  void Hold(std::string path, std::string fullPath, const FileIdentity& identity, int descriptor);

  std::string path_;
  std::string fullPath_;  // Windows only; stays empty on POSIX
  FileIdentity identity_;
  int descriptor_ = -1;  // POSIX only; stays -1 on Windows
};

// The folder at path (ending in the separator) named in full, from the root
// of the file system, as the system measures a path against its limit: on
// POSIX with links, "." and ".." resolved, on Windows the full path name.
// Empty when the system cannot tell.
std::string FullFolderPath(const std::string& path);

// How a Windows attribute word (FILE_ATTRIBUTE_*) reads as facts: a reparse
// point is a link whatever else it is (Wine shows a Unix link to a folder as
// reparse point and folder).
EntryFacts FactsOfWindowsAttributes(uint32_t attributes);
