// Shared records and capacities of the whole program.
#pragma once

#include <cstdint>

// Capacities in bytes, the terminating NUL included, and the characters they hold.
inline constexpr uint32_t kTextChars = 2048;  // find and replace blocks
inline constexpr uint32_t kTextCapacity = kTextChars + 1;
inline constexpr uint32_t kPathChars = 260;  // paths, patterns, the mask
inline constexpr uint32_t kPathCapacity = kPathChars + 1;
inline constexpr uint32_t kNameChars = 255;  // names of directory entries
inline constexpr uint32_t kNameCapacity = kNameChars + 1;

// The separator between a folder and a name in the platform's paths.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The longest path, in bytes, that the careful job of the command line and
// the Linux desktop program takes, measured in full from the root of the file
// system: the system's own limit, PATH_MAX on Linux, 32,767 for the wide
// calls on Windows (counted here in bytes of UTF-8, never fewer than the
// system's UTF-16 units). The Windows program keeps kPathChars.
#if defined(_WIN32)
inline constexpr uint32_t kLongPathChars = 32767;
#else
inline constexpr uint32_t kLongPathChars = 4096;
#endif

// The folder a user types or picks: a path of the Windows program, or on
// Linux, where the careful job runs it, a path up to the system's limit.
#if defined(_WIN32)
inline constexpr uint32_t kFolderChars = kPathChars;
#else
inline constexpr uint32_t kFolderChars = kLongPathChars;
#endif
inline constexpr uint32_t kFolderCapacity = kFolderChars + 1;

// The user's inputs; the program holds exactly one. Field names are the names
// under which the settings store keeps them. A line break in find or replace
// is stored as the line break of the platform's text files.
struct Settings {
  char find[kTextCapacity];
  char replace[kTextCapacity];
  char path[kFolderCapacity];
  char mask[kPathCapacity];
  uint8_t subdir;            // include subfolders
  uint8_t casesensitive;     // compare bytes exactly
  uint8_t acceptconditions;  // the disclaimer was accepted
  // FIND is a regular expression and REPLACE its template: the Linux desktop
  // program's alone (the Windows program replaces literal blocks only).
  uint8_t regex;
};

// The three counts of one replacement job. The report prints them in the
// order files found, replacements, files changed.
struct JobCounters {
  uint32_t filesFound;
  uint32_t filesChanged;
  uint32_t replacements;
};
