// Directory search on Win32: FindFirstFileA/FindNextFileA match the names,
// the shared rules convert and filter what they deliver.
#include <windows.h>

#include <cstring>

#include "fs/cut_name.h"
#include "fs/search_rules.h"

namespace {

constexpr intptr_t kNoSearch = -1;

HANDLE Handle(const DirEntry& entry) {
  return reinterpret_cast<HANDLE>(entry.searchHandle);
}

// Each time gets its own reading of the zone, as the zone may change between
// the two.
void SetZone(EntryTime& time) {
  TIME_ZONE_INFORMATION zone{};
  const DWORD zoneId = GetTimeZoneInformation(&zone);
  SetZoneFields(zoneId, zone.Bias, zone.DaylightBias, time);
}

void SetTime(const FILETIME& stamp, EntryTime& time) {
  SYSTEMTIME parts{};
  FileTimeToSystemTime(&stamp, &parts);
  time.year = parts.wYear;
  time.month = parts.wMonth;
  time.day = parts.wDay;
  time.hour = parts.wHour;
  time.minute = parts.wMinute;
  time.second = parts.wSecond;
  time.millisecond = parts.wMilliseconds;
  SetZone(time);
}

// Runs for every record the platform delivers, admitted or not.
void Convert(const WIN32_FIND_DATAA& found, DirEntry& entry) {
  const size_t length = strnlen(found.cFileName, kNameChars);
  std::memcpy(entry.name, found.cFileName, length);
  entry.name[length] = '\0';
  entry.size = found.nFileSizeLow;
  entry.attributes = ConvertWindowsAttributes(found.dwFileAttributes);
  SetTime(found.ftLastWriteTime, entry.utcTime);
  FILETIME local{};
  FileTimeToLocalFileTime(&found.ftLastWriteTime, &local);
  SetTime(local, entry.localTime);
}

}  // namespace

bool SearchFirst(const char* pattern, AttributeSet mayHave, AttributeSet mustHave,
                 DirEntry& entry) {
  entry.searchHandle = kNoSearch;
  if (!StartFilter(mayHave, mustHave, entry)) return false;
  const CutName cut(pattern);
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(cut.text, &found);
  entry.searchHandle = reinterpret_cast<intptr_t>(search);
  if (search == INVALID_HANDLE_VALUE) return false;
  Convert(found, entry);
  if (Admitted(entry) || SearchNext(entry)) return true;
  SearchClose(entry);
  return false;
}

bool SearchNext(DirEntry& entry) {
  WIN32_FIND_DATAA found;
  while (FindNextFileA(Handle(entry), &found)) {
    Convert(found, entry);
    if (Admitted(entry)) return true;
  }
  return false;
}

void SearchClose(DirEntry& entry) {
  FindClose(Handle(entry));
  entry.searchHandle = kNoSearch;
}
