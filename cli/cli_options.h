// The command line of vornalt-cli, parsed into one record. Parsing only looks
// at the arguments: reading block files and checking the folder come later.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_limit.h"

inline constexpr uint32_t kMaxJobs = 256;

// What the command line asks for: a job, or work on the journal of jobs.
enum class CliAction : uint8_t { Replace, Undo, History, Forget };

// --color: when the preview is coloured.
enum class ColorWhen : uint8_t { Auto, Always, Never };

struct CliOptions {
  std::string_view find;     // positional FIND, unless findFile is given
  std::string_view replace;  // positional REPLACE, unless replaceFile is given
  std::string_view path;
  const char* findFile = nullptr;  // --find-file: the find block is this file's bytes
  const char* replaceFile = nullptr;
  std::vector<std::string_view> masks;     // -m: a file is processed when any matches; none: *.*
  std::vector<std::string_view> excludes;  // -x: files and folders whose name matches are left out
  uint32_t jobs = 0;                       // 0: one per core
  bool recursive = false;
  bool followLinks = false;  // -L: enter symbolic links (reparse points) inside the tree
  bool ignoreCase = false;
  bool dryRun = false;
  bool escapes = false;  // -e: decode \n \r \t \\ \xHH in FIND and REPLACE
  bool quiet = false;
  bool verbose = false;
  bool preview = false;             // -p: print the job's changes as a patch, write nothing
  bool binary = false;              // --binary: search files holding a NUL byte whole
  bool regex = false;               // -E: FIND is a pattern and REPLACE its template
  bool fixedStrings = false;        // -F: FIND is a literal block (the default)
  bool dotAll = false;              // -s: . matches line ends too
  bool wholeWords = false;          // -w
  bool bytes = false;               // --bytes: patterns match bytes, not UTF-8 characters
  uint32_t matchLimit = 0;          // --regex-limit; 0: PCRE2's default
  const char* filesFrom = nullptr;  // --files-from: the files to process, instead of PATH
  bool nulSeparated = false;        // -0: the list's names end in NUL, not a line break
  ColorWhen color = ColorWhen::Auto;
  CliAction action = CliAction::Replace;
  uint64_t undoNumber = 0;    // --undo N; 0: the last job not taken back
  uint64_t forgetNumber = 0;  // --forget N; 0: all
  bool noJournal = false;     // run the job without recording it
  bool durable = false;       // force the journal and the files to the disk
  uint64_t journalLimit = kDefaultJournalLimit;
};

enum class ParseStatus : uint8_t { Run, Help, Version, Usage };

struct ParseResult {
  ParseStatus status;
  std::string message;  // for Usage: what is wrong with the command line
};

// args[0] is the program's name. Options may come before, between and after
// the positional arguments; "--" ends the options. Long options are spelled
// in full. Uses getopt_long, whose state is global: one caller at a time.
ParseResult ParseCommandLine(std::span<const char* const> args, CliOptions& options);
