// The decisions of a directory search that do not depend on the platform:
// the filter a search starts with, which converted entries it admits, how a
// Windows attribute word becomes an AttributeSet, and the zone fields of a
// time. Both backends use them; the tests exercise them on every platform.
#pragma once

#include <cstdint>

#include "fs/dir_search.h"

// Sets entry.permitted and entry.required. False when no entry could pass
// (mustHave holds both regularFile and directory): the search must not start.
bool StartFilter(AttributeSet mayHave, AttributeSet mustHave, DirEntry& entry);

// True when the converted entry is delivered: not "." or "..", carries every
// required member and nothing outside the permitted ones.
bool Admitted(const DirEntry& entry);

// The Windows attribute word (FILE_ATTRIBUTE_*) as an AttributeSet; every
// result holds exactly one of regularFile and directory.
AttributeSet ConvertWindowsAttributes(uint32_t word);

// Time-zone identifiers as GetTimeZoneInformation returns them.
inline constexpr uint32_t kZoneIdUnknown = 0;
inline constexpr uint32_t kZoneIdStandard = 1;
inline constexpr uint32_t kZoneIdDaylight = 2;
inline constexpr uint32_t kZoneIdInvalid = 0xFFFFFFFF;

// Fills time.zoneBias and time.summerTime from one answer of the zone query:
// nothing on an invalid answer, the bias plus the daylight bias only while
// daylight saving time is in effect.
void SetZoneFields(uint32_t zoneId, int32_t bias, int32_t daylightBias, EntryTime& time);
