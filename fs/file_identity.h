// What makes a file the same file: the device and inode on POSIX, the volume
// serial number and file index on Windows. Two names with one identity are
// one file (hard links, or a link and its target), so a job touches it once.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileIdentityHash {
  size_t operator()(const FileIdentity& id) const {
    return static_cast<size_t>(id.index * 0x9E3779B97F4A7C15ull ^ id.device);
  }
};

// A file as it was seen at one moment: if any member differs later, another
// program has replaced, resized or written the file in between. modified is
// nanoseconds since 1970 on POSIX and the FILETIME (100 ns units) on Windows.
struct FileStamp {
  FileIdentity identity;
  uint64_t size = 0;
  int64_t modified = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
