/*
 * Checks the platform-free search rules with table-driven tests, where each row holds inputs and
 * expected outputs and each loop streams the inputs on failure so that a broken row names itself.
 * StartFilter is checked for the sets it fills and for when it refuses to start. Admitted is
 * checked on entries built through StartFilter, as a search builds them. ConvertWindowsAttributes
 * and SetZoneFields are checked on fixed words and zone answers.
 */
#include "fs/search_rules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct FilterCase {
  AttributeSet mayHave;
  AttributeSet mustHave;
  bool starts;
  AttributeSet permitted;
};

TEST(StartFilter, PermittedAndRequiredSets) {
  // The rows expect permitted to be mayHave plus mustHave, plus regularFile unless mayHave already
  // names directory: {0, kDirectory} permits directory and regularFile, while {kDirectory, 0}
  // permits directory alone. Any mustHave that holds both regularFile and directory stops the
  // search.
  const FilterCase cases[] = {
      {kWalkMayHave, kRegularFile, true, 0xFFFF9},
      {kWalkMayHave, kDirectory, true, 0xFFFF9},
      {0, 0, true, kRegularFile},
      {0, kDirectory, true, kDirectory | kRegularFile},
      {kDirectory, 0, true, kDirectory},  // asking for folders adds no files
      {kHidden, kSystem, true, kHidden | kSystem | kRegularFile},
      {kWalkMayHave, kRegularFile | kDirectory, false, 0xFFFF9},
      {0, kRegularFile | kDirectory | kHidden, false, 0},
  };
  for (const FilterCase& c : cases) {
    DirEntry entry{};
    EXPECT_EQ(StartFilter(c.mayHave, c.mustHave, entry), c.starts)
        << c.mayHave << "/" << c.mustHave;
    // Permitted and required are compared only for rows that start, because a refused filter fills
    // nothing the test relies on.
    if (c.starts) {
      EXPECT_EQ(entry.permitted, c.permitted);
      EXPECT_EQ(entry.required, c.mustHave);
    }
  }
}

// Builds an entry the way a search does, with the filter first and then the converted name and
// attributes, so that Admitted sees both sets and the entry together; every name in the tables
// fits entry.name for strcpy.
DirEntry Converted(const char* name, AttributeSet attributes, AttributeSet mayHave,
                   AttributeSet mustHave) {
  DirEntry entry{};
  StartFilter(mayHave, mustHave, entry);
  std::strcpy(entry.name, name);
  entry.attributes = attributes;
  return entry;
}

struct AdmissionCase {
  const char* name;
  AttributeSet attributes;
  AttributeSet mayHave;
  AttributeSet mustHave;
  bool admitted;
};

TEST(Admitted, WalkSetsAndEmptySets) {
  // "." and ".." are refused even when every member is permitted, but other names that begin with
  // dots pass. Under the walk's sets, hidden or system members reject an entry. With empty sets,
  // only a bare regular file passes, and {kHidden, kHidden} needs the hidden member.
  const AdmissionCase cases[] = {
      {".", kDirectory, kWalkMayHave, kDirectory, false},
      {"..", kDirectory, kWalkMayHave, kDirectory, false},
      {".", kDirectory, 0xFFFFFFFF, 0, false},
      {".git", kDirectory, kWalkMayHave, kDirectory, true},  // a dot alone rejects nothing
      {"...", kRegularFile, kWalkMayHave, kRegularFile, true},
      {"a", kRegularFile | kReadOnly | kArchive, kWalkMayHave, kRegularFile, true},
      {"a", kRegularFile | kCompressed | kTemporary | kOffline, kWalkMayHave, kRegularFile, true},
      {"a", kRegularFile | kHidden, kWalkMayHave, kRegularFile, false},
      {"a", kRegularFile | kSystem, kWalkMayHave, kRegularFile, false},
      {"a", kDirectory | kHidden, kWalkMayHave, kDirectory, false},
      {"a", kDirectory, kWalkMayHave, kRegularFile, false},
      {"a", kRegularFile, kWalkMayHave, kDirectory, false},
      {"a", kRegularFile, 0, 0, true},
      {"a", kRegularFile | kArchive, 0, 0, false},
      {"a", kDirectory, 0, 0, false},
      {"a", kRegularFile | kHidden, kHidden, kHidden, true},
      {"a", kRegularFile, kHidden, kHidden, false},
  };
  for (const AdmissionCase& c : cases) {
    EXPECT_EQ(Admitted(Converted(c.name, c.attributes, c.mayHave, c.mustHave)), c.admitted)
        << c.name << " " << c.attributes << " " << c.mayHave << "/" << c.mustHave;
  }
}

// Every expected set holds exactly one of regularFile and directory. A zero word gives
// regularFile, bits with no member are dropped, and the all-ones word gives directory plus the
// members in 0x1FF.
TEST(ConvertWindowsAttributes, TableOfMembers) {
  const struct {
    uint32_t word;
    AttributeSet expected;
  } cases[] = {
      {0x0, kRegularFile},
      {0x80, kRegularFile},  // FILE_ATTRIBUTE_NORMAL
      {0x1, kRegularFile | kReadOnly},
      {0x2, kRegularFile | kHidden},
      {0x4, kRegularFile | kSystem},
      {0x10, kDirectory},
      {0x20, kRegularFile | kArchive},
      {0x40, kRegularFile | kDevice},
      {0x100, kRegularFile | kTemporary},
      {0x800, kRegularFile | kCompressed},
      {0x1000, kRegularFile | kOffline},
      {0x400, kRegularFile | kReparsePoint},
      {0x410, kDirectory | kReparsePoint},            // a folder link or a junction
      {0x200 | 0x2000 | 0x4000 | 0x8, kRegularFile},  // ignored bits
      {0x10 | 0x2 | 0x4, kDirectory | kHidden | kSystem},
      {0xFFFFFFFF, kDirectory | 0x1FF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertWindowsAttributes(c.word), c.expected) << std::hex << c.word;
  }
}

TEST(SetZoneFields, BiasAndDaylight) {
  // The daylight row with bias 300 and daylightBias -60 expects 300 + -60 = 240 and summerTime 1,
  // while the standard and unknown rows keep the bias alone with summerTime 0.
  const struct {
    uint32_t zoneId;
    int32_t bias;
    int32_t daylightBias;
    int32_t zoneBias;
    uint8_t summerTime;
  } cases[] = {
      {kZoneIdDaylight, -60, -60, -120, 1}, {kZoneIdStandard, -60, -60, -60, 0},
      {kZoneIdUnknown, 300, -60, 300, 0},   {kZoneIdInvalid, -60, -60, 0, 0},
      {kZoneIdDaylight, 300, -60, 240, 1},
  };
  for (const auto& c : cases) {
    EntryTime time{};
    // The fields start at 99 and 1 so that each row shows values the call wrote; for the invalid
    // answer, both must end at 0.
    time.zoneBias = 99;
    time.summerTime = 1;
    SetZoneFields(c.zoneId, c.bias, c.daylightBias, time);
    EXPECT_EQ(time.zoneBias, c.zoneBias) << c.zoneId;
    EXPECT_EQ(time.summerTime, c.summerTime) << c.zoneId;
  }
}

}  // namespace
