// Running the real vornalt-cli in tests: temp folders, file bytes, a run with
// its exit code and output, and what the program must do to each file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fs/temp_tree_test_support.h"

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::string& bytes);

// The tests' temporary folder, its root as a path to build others from;
// removed however deep it grew.
struct TempDir : TempTree {
  const fs::path root{Root()};
  ~TempDir();
};

struct FileState {
  std::string bytes;
  int64_t mtimeNs;
  bool operator==(const FileState&) const = default;
};

// Every file below root (links not followed) with its bytes and modification time.
std::map<std::string, FileState> Snapshot(const fs::path& root);

// Sets every file's modification time to the same moment in the past, so
// that any write shows.
void AgeFiles(const fs::path& root);

struct CliRun {
  int exitCode;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

struct CliSetting {
  std::vector<std::string> environment;  // NAME=VALUE added to the program's
  uid_t user = 0;                        // run as this user when not 0
  fs::path directory;                    // run in this folder when not empty
  uint64_t openFiles = 0;                // at most this many open files when not 0
};

// Runs that share the journal folder below folder, with more NAME=VALUE.
CliSetting JournalIn(const fs::path& folder, std::vector<std::string> more = {});

// Where a run starts: the bytes of its standard input (empty by default) and
// its current folder, when not empty.
struct CliStart {
  std::string input;
  fs::path folder;
};

// Output goes to files, not pipes, so that no amount of it can block the
// child. Its journal folder is a fresh one unless environment sets
// XDG_STATE_HOME.
CliRun RunCli(const std::vector<std::string>& args, const CliSetting& setting = {},
              const CliStart& start = {});

std::string Report(uint32_t found, uint32_t replacements, uint32_t changed);
// The report's line for binary files left alone: "" when there are none.
std::string BinaryLine(uint32_t leftAlone);

// Writes bytes to a new file below root whose path, in full from "/", is
// length bytes long: through folders of long names, each made inside the
// last, since no path that long can be handed to the system. Returns the
// file's path from root as given, or "" when it could not be written.
std::string WriteDeepFile(const fs::path& root, size_t length, const std::string& bytes);
