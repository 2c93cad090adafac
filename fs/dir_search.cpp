/*
 * Search rules that the directory search uses. StartFilter turns the caller's may-have and
 * must-have sets into an entry's permitted and required masks. Admitted then tests each listed
 * entry against them. ConvertWindowsAttributes and SetZoneFields translate Windows attribute words
 * and zone data into this program's attribute sets and times.
 */
#include <cstring>

#include "fs/search_rules.h"

bool StartFilter(AttributeSet mayHave, AttributeSet mustHave, DirEntry& entry) {
  entry.permitted = mayHave | mustHave;
  // A filter that does not ask for folders at least lets plain files through.
  if ((mayHave & kDirectory) == 0) entry.permitted |= kRegularFile;
  entry.required = mustHave;
  constexpr AttributeSet kBothKinds = kRegularFile | kDirectory;
  // No entry is both a file and a folder, so requiring both kinds returns false and the search
  // never starts.
  return (mustHave & kBothKinds) != kBothKinds;
}

bool Admitted(const DirEntry& entry) {
  if (std::strcmp(entry.name, ".") == 0 || std::strcmp(entry.name, "..") == 0) return false;
  if ((entry.attributes & entry.required) != entry.required) return false;
  // Any attribute outside permitted rejects: with permitted kRegularFile|kReadOnly, a read-only
  // file passes and a hidden one does not.
  return (entry.attributes & ~entry.permitted) == 0;
}

namespace {

struct AttributeMapping {
  uint32_t windowsBit;
  AttributeSet member;
};

// Each Windows attribute bit and the member it sets; bits not listed here are dropped.
constexpr AttributeMapping kAttributeTable[] = {
    {0x1, kReadOnly},    {0x2, kHidden},       {0x4, kSystem},
    {0x20, kArchive},    {0x800, kCompressed}, {0x40, kDevice},
    {0x100, kTemporary}, {0x1000, kOffline},   {0x400, kReparsePoint},
};

constexpr uint32_t kWindowsDirectory = 0x10;

}  // namespace

AttributeSet ConvertWindowsAttributes(uint32_t word) {
  // Every entry gets exactly one kind: an entry without the directory bit counts as a plain file.
  AttributeSet result = (word & kWindowsDirectory) != 0 ? kDirectory : kRegularFile;
  for (const AttributeMapping& mapping : kAttributeTable) {
    if ((word & mapping.windowsBit) != 0) result |= mapping.member;
  }
  return result;
}

void SetZoneFields(uint32_t zoneId, int32_t bias, int32_t daylightBias, EntryTime& time) {
  time.zoneBias = 0;
  time.summerTime = 0;
  if (zoneId == kZoneIdInvalid) return;
  time.zoneBias = bias;
  // In summer time the bias grows by daylightBias: bias -60 with daylightBias -60 gives -120.
  if (zoneId == kZoneIdDaylight) {
    time.summerTime = 1;
    time.zoneBias += daylightBias;
  }
}
