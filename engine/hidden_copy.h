// The original of a streamed file copied whole beside it, for a rewrite that
// no journal records: the rewrite reads the original from the copy, never
// from the file it writes over, and puts it back from there on a failure.
//
// The copy is a new hidden file in the file's folder (created exclusively,
// readable by its owner only), its room on the disk set aside and every byte
// written before the file is touched. While it lives, a note in the notes
// folder names it and the file it belongs to, locked by this process: a
// process that dies leaves copy and note behind, and the next start finds
// them (FindLeftCopies) and names them, so that the original can be had back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/native_file.h"
#include "fs/native_folder.h"

class HiddenCopy {
 public:
  HiddenCopy() = default;
  HiddenCopy(const HiddenCopy&) = delete;
  HiddenCopy& operator=(const HiddenCopy&) = delete;

  // Copies the first size bytes of from (the file at path in folder) into a
  // new copy; notesFolder, when not empty, gets its note first. On an error
  // nothing is left behind; whole is false when from ended early.
  SystemError Make(const NativeFolder& folder, const std::string& path, const NativeFile& from,
                   uint64_t size, const std::string& notesFolder, bool& whole);
  const NativeFile& File() const { return file_; }
  // The copy and its note go: the file is whole again. A copy never goes on
  // its own, since it may be the only whole original there is.
  void Remove();

 private:
  SystemError StartNote(const std::string& notesFolder);
  SystemError FinishNote(const std::string& path);
  SystemError CreateCopy();
  SystemError CopyBytes(const NativeFile& from, uint64_t size, bool& whole);

  const NativeFolder* folder_ = nullptr;
  std::string name_;
  NativeFile file_;
  std::string notePath_;
  std::string noteText_;
  NativeFile note_;
};

// A copy a process left behind when it died, and the file it belongs to.
struct LeftCopy {
  std::string copy;
  std::string file;
};

// The copies noted in notesFolder whose process is gone. Notes whose copy
// is gone too (put back by hand, or removed) are dropped on the way, and so
// are copies that were never whole, with their notes: their file was never
// touched.
std::vector<LeftCopy> FindLeftCopies(const std::string& notesFolder);
