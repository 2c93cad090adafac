// The job of the Windows program, vornalt.exe.
//
// RunReplaceJob fills the module-level ReplaceJobState, walks the folder tree
// and hands every listed file to ReplaceInFile, which reads the file whole
// and rewrites it in place only when the find block occurs in it.
// ReplaceInFileWith is that per-file work with the job's texts passed
// explicitly, so that one file can be processed on its own. The command line
// and the Linux desktop program run the careful job of engine/job.h instead,
// with the same FileOutcome.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/types.h"

// The engine's one state record: the job that runs or ran last.
struct ReplaceJobState {
  JobCounters counters;
  char find[kTextCapacity];
  char replace[kTextCapacity];
  uint8_t casesensitive;
};
extern ReplaceJobState gReplaceJobState;

// The inputs of the per-file work, passed explicitly.
struct ReplaceTask {
  std::string_view find;     // the block to find; holds no NUL byte
  std::string_view replace;  // written exactly as given, NUL bytes included
  uint8_t casesensitive;
  uint8_t dryRun;  // count what would be replaced, write nothing
};

enum class FileOutcome : uint8_t {
  Unchanged,     // read whole, no occurrence: never opened for writing
  Rewritten,     // every occurrence replaced and the file written whole
                 // (in a dry run: would have been)
  NotOpened,     // the open for reading failed
  NotRead,       // the read or the close after it failed
  SizeChanged,   // the file's length is not its listed size: left alone
  NoMemory,      // no buffer for the file: left alone
  NameTooLong,   // folder path + name do not fit a path: not opened
  NotRewritten,  // the create for writing failed: the file is untouched
  Restored,      // a write or the close failed; the original bytes were put back
  Damaged,       // a write failed and putting the original bytes back failed too
  // Outcomes of the careful rewrite of the command line and the Linux
  // desktop program:
  ChangedByOther,       // not the file that was read any more: left alone
  ChangedWhileWriting,  // another program wrote it meanwhile; original put back
  NotListed,            // a folder that cannot be listed, or a path over the limit
  NotJournaled,         // its original could not be recorded for undo: left alone
  BinaryLeftAlone,      // holds a NUL byte, and the job leaves such files alone
  PatternStopped,       // a pattern's match hit a limit or failed: left alone
  NotCopied,            // too large to hold, and no copy of its original could be made
};

struct FileResult {
  FileOutcome outcome;
  uint32_t replacements;  // occurrences replaced; 0 unless outcome is Rewritten
};

// Processes one listed file: folderPath ends in the path separator, size is
// the size the listing gave. Touches nothing but the file.
FileResult ReplaceInFileWith(const ReplaceTask& task, const char* folderPath, const char* fileName,
                             uint32_t size);

// The walk's visitor for the dialog's job: counts the file as found, then
// processes it with gReplaceJobState's texts and adds what was done.
void ReplaceInFile(const char* folderPath, const char* fileName, uint32_t size);

// Called for each file the walk lists, with the folder's path (ending in the
// path separator), the entry's name and its size (low 32 bits).
using FileVisitor = void (*)(const char* folderPath, const char* fileName, uint32_t size);

// Visits the files of path that match mask and, when subdir is non-zero,
// those of every folder below it whose name does not begin with ".":
// depth first, a folder's files before its subfolders.
void WalkTree(std::span<const char> path, std::span<const char> mask, uint8_t subdir,
              FileVisitor visitor);

// Runs one job; the caller has made sure find, path and mask are not empty.
void RunReplaceJob(std::span<const char> path, std::span<const char> mask,
                   std::span<const char> find, std::span<const char> replace, uint8_t casesensitive,
                   uint8_t subdir, uint32_t& filesFound, uint32_t& filesChanged,
                   uint32_t& replacements);
