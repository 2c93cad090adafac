// Files opened relative to an open folder, for the careful rewrite of the
// command line and the Linux desktop program. Unlike FileRecord (one platform
// call per transfer), reads and writes here go on until every byte has moved:
// a short transfer (a signal, some file systems) is not a failure. Offsets
// are explicit, so a file that another program truncates or extends meanwhile
// never makes a write land anywhere but where it was meant to. Errors are the
// platform's codes, 0 on success.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fs/file_access.h"
#include "fs/file_identity.h"
#include "fs/system_error.h"

class NativeFolder;

enum class FileAccess : uint8_t {
  Read,       // others may read and write meanwhile
  ReadWrite,  // for rewriting: on Windows others may read but not write
};

// An open file, closed when it goes out of scope; Close reports the outcome.
class NativeFile {
 public:
  NativeFile() = default;
  ~NativeFile();
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  bool IsOpen() const { return handle_ != kInvalidFileHandle; }
  FileHandle Handle() const { return handle_; }
  void Adopt(FileHandle handle);
  // Lets go of the handle whatever the outcome, so it is never closed twice.
  SystemError Close();

 private:
  FileHandle handle_ = kInvalidFileHandle;
};

// Opens name inside folder. Without followLinks a name that is a symbolic
// link (a reparse point on Windows) is refused instead of followed. Only a
// regular file is opened; on an error the file is left closed.
SystemError OpenFileIn(const NativeFolder& folder, const std::string& name, FileAccess access,
                       bool followLinks, NativeFile& file);

// Identity, size and modification time of the open file.
SystemError StampOf(const NativeFile& file, FileStamp& stamp);

// Reads from offset until destination is full or the file ends; got tells
// how many bytes arrived.
SystemError ReadFully(const NativeFile& file, uint64_t offset, std::span<char> destination,
                      size_t& got);

// Writes every byte of source at offset.
SystemError WriteFully(const NativeFile& file, uint64_t offset, std::span<const char> source);

// Cuts or extends the file to length bytes.
SystemError SetFileLength(const NativeFile& file, uint64_t length);

// Forces the file's content and size to the disk.
SystemError SyncFile(const NativeFile& file);

// Sets the file's modification time (in FileStamp's units).
SystemError SetModifiedTime(const NativeFile& file, int64_t modified);

// Creates name inside folder for reading and writing, never an existing
// entry or through a link: on POSIX only its owner may read or write it, on
// Windows it carries the hidden attribute.
SystemError CreateHiddenFileIn(const NativeFolder& folder, const std::string& name,
                               NativeFile& file);

// Removes the entry name of folder.
SystemError RemoveFileIn(const NativeFolder& folder, const std::string& name);

// Sets aside room on the disk for the file's first length bytes, so that
// writing them later cannot run out of space; where the file system cannot
// set room aside, nothing is done and writing the bytes is the check.
SystemError ReserveFileSpace(const NativeFile& file, uint64_t length);
