// Directory search: the entries of one folder whose names match a pattern
// (a folder path followed by a name pattern with the wildcards * and ?) and
// whose attributes pass a filter, one at a time, in a caller-owned DirEntry.
// "." and ".." are never delivered. Nothing is reported: a search that cannot
// start yields false, one that fails midway ends the list.
#pragma once

#include <cstdint>

#include "common/types.h"

using AttributeSet = uint32_t;

inline constexpr AttributeSet kReadOnly = 0x1;
inline constexpr AttributeSet kHidden = 0x2;
inline constexpr AttributeSet kSystem = 0x4;
inline constexpr AttributeSet kArchive = 0x8;
inline constexpr AttributeSet kCompressed = 0x10;
inline constexpr AttributeSet kDevice = 0x20;
inline constexpr AttributeSet kTemporary = 0x40;
inline constexpr AttributeSet kOffline = 0x80;
// A junction or a symbolic link (Windows only: the POSIX search follows links).
inline constexpr AttributeSet kReparsePoint = 0x100;
inline constexpr AttributeSet kRegularFile = 0x40000;
inline constexpr AttributeSet kDirectory = 0x80000;

// The walk's filter: everything but hidden and system (reparse points pass:
// the walk itself decides which folders it enters).
inline constexpr AttributeSet kWalkMayHave = 0xFFFF9;

struct EntryTime {
  uint32_t year;
  uint32_t month;
  uint32_t day;
  uint32_t hour;
  uint32_t minute;
  uint32_t second;
  uint32_t millisecond;
  int32_t zoneBias;  // minutes; UTC = local time + zoneBias
  uint8_t summerTime;
};

struct DirEntry {
  uint32_t size;  // low 32 bits of the size
  AttributeSet attributes;
  EntryTime localTime;
  EntryTime utcTime;
  char name[kNameCapacity];
  // Search state.
  AttributeSet permitted;
  AttributeSet required;
  intptr_t searchHandle;  // platform search handle; -1 after a failed start
  // Used by backends whose platform does not match names itself: the folder
  // part and the name part of the pattern.
  char folder[kPathCapacity];
  char namePattern[kPathCapacity];
};

// True and the first admitted entry, or false with nothing left open.
bool SearchFirst(const char* pattern, AttributeSet mayHave, AttributeSet mustHave, DirEntry& entry);
// True and the next admitted entry; false at the end (the search stays open).
bool SearchNext(DirEntry& entry);
// Ends a search that SearchFirst opened; call exactly once per true SearchFirst.
void SearchClose(DirEntry& entry);
