// Directory search on POSIX: opendir/readdir with the name matching and the
// attribute mapping done here.
//
// Attributes: a name beginning with "." is hidden; anything that is neither
// a regular file nor a directory (FIFO, socket, device) is system, so that the
// folder walk never opens one; a file without any write permission bit is
// read-only; character and block devices are devices. Linux has no archive,
// compressed, temporary or offline attribute: those members are never set.
//
// Symbolic links are followed (the entry describes what the link points to),
// as a Windows listing does for the targets it resolves; a link that points
// nowhere, or into a loop, is not delivered, nor is a name that vanished
// between the listing and its stat.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "fs/search_rules.h"
#include "fs/wildcard.h"

namespace {

constexpr intptr_t kNoSearch = -1;

DIR* Stream(const DirEntry& entry) {
  return reinterpret_cast<DIR*>(entry.searchHandle);
}

// folder and namePattern from a pattern cut to its first 260 characters; a
// pattern without a '/' searches the current folder.
void SplitPattern(const char* pattern, DirEntry& entry) {
  const size_t length = strnlen(pattern, kPathChars);
  const char* slash = nullptr;
  for (size_t i = 0; i < length; ++i) {
    if (pattern[i] == '/') slash = pattern + i;
  }
  if (slash == nullptr) {
    std::memcpy(entry.folder, ".", 2);
    std::memcpy(entry.namePattern, pattern, length);
    entry.namePattern[length] = '\0';
    return;
  }
  const size_t folderLength = slash == pattern ? 1 : static_cast<size_t>(slash - pattern);
  std::memcpy(entry.folder, pattern, folderLength);
  entry.folder[folderLength] = '\0';
  const size_t nameLength = length - static_cast<size_t>(slash + 1 - pattern);
  std::memcpy(entry.namePattern, slash + 1, nameLength);
  entry.namePattern[nameLength] = '\0';
}

AttributeSet ConvertMode(const char* name, mode_t mode) {
  AttributeSet result = S_ISDIR(mode) ? kDirectory : kRegularFile;
  if (name[0] == '.') result |= kHidden;
  if (!S_ISDIR(mode) && !S_ISREG(mode)) result |= kSystem;
  if (S_ISCHR(mode) || S_ISBLK(mode)) result |= kDevice;
  if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) result |= kReadOnly;
  return result;
}

void SetBrokenDownTime(const tm& parts, long nanoseconds, EntryTime& time) {
  time.year = static_cast<uint32_t>(parts.tm_year + 1900);
  time.month = static_cast<uint32_t>(parts.tm_mon + 1);
  time.day = static_cast<uint32_t>(parts.tm_mday);
  time.hour = static_cast<uint32_t>(parts.tm_hour);
  time.minute = static_cast<uint32_t>(parts.tm_min);
  time.second = static_cast<uint32_t>(parts.tm_sec);
  time.millisecond = static_cast<uint32_t>(nanoseconds / 1000000);
}

// Both times carry the zone as it is now, and the local time is the UTC time
// shifted by the current offset: the same rules as the Windows conversion, so
// that UTC = local time + zoneBias holds for every entry on both platforms.
void SetTimes(const timespec& written, DirEntry& entry) {
  const time_t now = time(nullptr);
  tm zone{};
  localtime_r(&now, &zone);
  tm parts{};
  gmtime_r(&written.tv_sec, &parts);
  SetBrokenDownTime(parts, written.tv_nsec, entry.utcTime);
  const time_t shifted = written.tv_sec + zone.tm_gmtoff;
  gmtime_r(&shifted, &parts);
  SetBrokenDownTime(parts, written.tv_nsec, entry.localTime);
  for (EntryTime* time : {&entry.utcTime, &entry.localTime}) {
    time->zoneBias = static_cast<int32_t>(-zone.tm_gmtoff / 60);
    time->summerTime = zone.tm_isdst > 0 ? 1 : 0;
  }
}

// False when the name cannot be described (dangling link, vanished entry).
bool ConvertEntry(int folder, const char* name, DirEntry& entry) {
  struct stat info;
  if (fstatat(folder, name, &info, 0) != 0) return false;
  const size_t length = strnlen(name, kNameChars);
  std::memcpy(entry.name, name, length);
  entry.name[length] = '\0';
  entry.size = static_cast<uint32_t>(info.st_size);
  entry.attributes = ConvertMode(name, info.st_mode);
  SetTimes(info.st_mtim, entry);
  return true;
}

// Entries that the listing alone shows cannot be admitted are passed over
// without a stat: a hidden name is known by its first character, and where
// the file system gives the entry's type, the file search skips folders and
// the folder search skips plain files. Links and unknown types are stat'ed.
bool ListingRejects(const dirent& found, const DirEntry& entry) {
  if (found.d_name[0] == '.' && (entry.permitted & kHidden) == 0) return true;
  if (found.d_type == DT_REG) return (entry.required & kDirectory) != 0;
  if (found.d_type == DT_DIR) return (entry.required & kRegularFile) != 0;
  return false;
}

}  // namespace

bool SearchFirst(const char* pattern, AttributeSet mayHave, AttributeSet mustHave,
                 DirEntry& entry) {
  entry.searchHandle = kNoSearch;
  if (!StartFilter(mayHave, mustHave, entry)) return false;
  SplitPattern(pattern, entry);
  DIR* stream = opendir(entry.folder);
  if (stream == nullptr) return false;
  entry.searchHandle = reinterpret_cast<intptr_t>(stream);
  if (SearchNext(entry)) return true;
  SearchClose(entry);
  return false;
}

bool SearchNext(DirEntry& entry) {
  DIR* stream = Stream(entry);
  for (;;) {
    const dirent* found = readdir(stream);
    if (found == nullptr) return false;
    if (ListingRejects(*found, entry)) continue;
    if (!WildcardMatch(entry.namePattern, found->d_name)) continue;
    if (!ConvertEntry(dirfd(stream), found->d_name, entry)) continue;
    if (Admitted(entry)) return true;
  }
}

void SearchClose(DirEntry& entry) {
  closedir(Stream(entry));
  entry.searchHandle = kNoSearch;
}
