/*
 * Tests the directory search through SearchFirst, SearchNext and SearchClose against temporary
 * trees. They cover the filter sets the walk uses and empty or conflicting sets, and failing
 * starts that leave searchHandle at -1. They also check nested searches, wildcard masks, patterns
 * cut after 260 characters, sizes cut to 32 bits, and the agreement between the UTC time, the
 * local time and zoneBias.
 */
#include "fs/dir_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/types.h"
#include "fs/dir_search_test_support.h"
#include "fs/mask_cases_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

using Names = std::vector<std::string>;

// Each test gets a fresh temporary folder, which is removed when the test ends.
class DirSearch : public ::testing::Test {
 protected:
  TempTree folder;
};

TEST_F(DirSearch, EmptyFolderDeliversNothingAndLeavesNothingOpen) {
  DirEntry entry;
  // A false SearchFirst leaves nothing open, so no SearchClose follows either call.
  EXPECT_FALSE(SearchFirst((folder.Path("*")).c_str(), 0xFFFFFFFF, 0, entry));
  EXPECT_FALSE(SearchFirst((folder.Path("*")).c_str(), kWalkMayHave, kDirectory, entry));
}

TEST_F(DirSearch, TheWalksTwoSearches) {
  folder.Write("a.txt", "aa");
  folder.Write("b.dat", "b");
  folder.Write("plain", "");
  folder.MakeFolder("sub");
  folder.MakeFolder("sub.d");
  // "*.*" also matches "plain", which has no dot in its name.
  EXPECT_EQ(ListNames(folder.Path("*.*"), kWalkMayHave, kRegularFile),
            (Names{"a.txt", "b.dat", "plain"}));
  EXPECT_EQ(ListNames(folder.Path("*.txt"), kWalkMayHave, kRegularFile), (Names{"a.txt"}));
  EXPECT_EQ(ListNames(folder.Path("*"), kWalkMayHave, kDirectory), (Names{"sub", "sub.d"}));
  // Everything allowed: still no "." or "..".
  EXPECT_EQ(ListNames(folder.Path("*"), 0xFFFFFFFF, 0),
            (Names{"a.txt", "b.dat", "plain", "sub", "sub.d"}));
}

TEST_F(DirSearch, EntryCarriesSizeKindAndName) {
  folder.Write("sized.bin", std::string(1234, 'z'));
  DirEntry entry;
  ASSERT_TRUE(SearchFirst((folder.Path("sized.bin")).c_str(), kWalkMayHave, kRegularFile, entry));
  EXPECT_STREQ(entry.name, "sized.bin");
  EXPECT_EQ(entry.size, 1234u);
  EXPECT_NE(entry.attributes & kRegularFile, 0u);
  EXPECT_EQ(entry.attributes & (kDirectory | kHidden | kSystem), 0u);
  EXPECT_FALSE(SearchNext(entry));
  SearchClose(entry);
}

TEST_F(DirSearch, ReadOnlyFileIsDeliveredByTheWalkButNotWithEmptySets) {
  folder.Write("locked.txt", "x");
  std::filesystem::permissions(folder.Path("locked.txt"),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  DirEntry entry;
  ASSERT_TRUE(SearchFirst((folder.Path("*")).c_str(), kWalkMayHave, kRegularFile, entry));
  EXPECT_NE(entry.attributes & kReadOnly, 0u);
  SearchClose(entry);
  // With empty sets only plain files are permitted, because StartFilter adds kRegularFile, so the
  // read-only attribute rejects the only entry.
  EXPECT_FALSE(SearchFirst((folder.Path("*")).c_str(), 0, 0, entry));
}

TEST_F(DirSearch, EmptySetsNeverDeliverAFolder) {
  folder.MakeFolder("sub");
  DirEntry entry;
  // mayHave 0 leaves kDirectory out of permitted, so the folder is rejected.
  EXPECT_FALSE(SearchFirst((folder.Path("*")).c_str(), 0, 0, entry));
}

TEST_F(DirSearch, BothKindsRequiredIsFalseWithoutStarting) {
  folder.Write("a.txt", "a");
  folder.MakeFolder("sub");
  DirEntry entry;
  // Primed to 0 so that the check shows SearchFirst setting -1 before it refuses.
  entry.searchHandle = 0;
  EXPECT_FALSE(
      SearchFirst((folder.Path("*")).c_str(), 0xFFFFFFFF, kRegularFile | kDirectory, entry));
  EXPECT_EQ(entry.searchHandle, -1);
}

TEST_F(DirSearch, MissingFolderIsFalse) {
  DirEntry entry;
  EXPECT_FALSE(SearchFirst((folder.Path("missing") + kPathSeparator + "*").c_str(), kWalkMayHave,
                           kRegularFile, entry));
  EXPECT_EQ(entry.searchHandle, -1);
  // Without a separator after it, "missing" is the name pattern inside an existing folder, and it
  // simply matches nothing.
  EXPECT_FALSE(SearchFirst((folder.Path("missing")).c_str(), kWalkMayHave, kRegularFile, entry));
}

TEST_F(DirSearch, AFileNamedAsTheFolderIsFalse) {
  folder.Write("file", "x");
  DirEntry entry;
  EXPECT_FALSE(SearchFirst((folder.Path("file") + kPathSeparator + "*").c_str(), kWalkMayHave,
                           kRegularFile, entry));
}

TEST_F(DirSearch, NestedSearchesAreIndependent) {
  folder.Write("one.txt", "1");
  folder.Write("two.txt", "2");
  folder.MakeFolder("sub");
  TempTree other;
  other.Write("x.txt", "x");
  other.Write("y.txt", "y");
  DirEntry outer;
  Names outerNames;
  Names innerNames;
  ASSERT_TRUE(SearchFirst((folder.Path("*.txt")).c_str(), kWalkMayHave, kRegularFile, outer));
  do {
    outerNames.emplace_back(outer.name);
    DirEntry inner;
    ASSERT_TRUE(SearchFirst((other.Path("*")).c_str(), kWalkMayHave, kRegularFile, inner));
    do innerNames.emplace_back(inner.name);
    while (SearchNext(inner));
    SearchClose(inner);
  } while (SearchNext(outer));
  SearchClose(outer);
  EXPECT_EQ(outerNames.size(), 2u);
  // Each of the 2 outer files runs a full inner search of 2 files, giving 2×2 = 4 inner names;
  // each search keeps its state only in its own DirEntry.
  EXPECT_EQ(innerNames.size(), 4u);
}

TEST_F(DirSearch, PatternWithoutFolderSearchesTheCurrentFolder) {
  folder.Write("here.txt", "h");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Root());
  const Names names = ListNames("*.txt", kWalkMayHave, kRegularFile);
  // The previous folder is restored before the check, so later tests do not run from inside the
  // folder that is being removed.
  std::filesystem::current_path(previous);
  EXPECT_EQ(names, (Names{"here.txt"}));
}

TEST_F(DirSearch, MasksMatchAsOnWindows) {
  for (const MaskCase& c : kMaskCases) {
    // A tree of its own for each case, so the named file is the only one that can match.
    TempTree one;
    one.Write(c.name, "");
    DirEntry entry;
    const bool found =
        SearchFirst((one.Path(c.pattern)).c_str(), kWalkMayHave, kRegularFile, entry);
    EXPECT_EQ(found, c.matches) << c.pattern << " / " << c.name;
    if (found) SearchClose(entry);
  }
}

// The pattern reaches 260 characters at its '*' through "./" steps; the text
// after it would match nothing if it were not cut off.
TEST_F(DirSearch, PatternsAreCutAfter260Characters) {
  std::string pattern = folder.Root() + kPathSeparator;
  ASSERT_LT(pattern.size(), 200u) << "temporary folder path too long for this test";
  std::string file = "found.txt";
  // The "./" steps add 2 characters each, so the gap up to kPathChars-1 must be even. With a root
  // of length 40, the gap is 259-40 = 219, which is odd; adding "ss/" makes it 216, which is 108
  // steps, and the '*' becomes character 260.
  if ((kPathChars - 1 - pattern.size()) % 2 == 1) {
    folder.MakeFolder("ss");
    pattern += std::string("ss") + kPathSeparator;
    // The file moves into "ss" as well, so it sits in the folder that the pattern names.
    file = std::string("ss") + kPathSeparator + file;
  }
  folder.Write(file, "");
  while (pattern.size() < kPathChars - 1) pattern += std::string(".") + kPathSeparator;
  pattern += '*';
  ASSERT_EQ(pattern.size(), kPathChars);
  // "none-such" falls past the cut, so only the '*' remains as the name pattern.
  EXPECT_EQ(ListNames(pattern + "none-such", kWalkMayHave, kRegularFile), (Names{"found.txt"}));
}

// A file whose size needs more than 32 bits reports the low 32 bits.
TEST_F(DirSearch, SizeIsTheLow32Bits) {
  { std::ofstream create(folder.Path("huge.bin")); }
  std::error_code failed;
  // 5 GiB is 5×2^30, and 4×2^30 is 2^32, so the low 32 bits leave 2^30.
  std::filesystem::resize_file(folder.Path("huge.bin"), (5ull << 30), failed);
  if (failed) GTEST_SKIP() << "cannot make a sparse 5 GiB file here: " << failed.message();
  DirEntry entry;
  ASSERT_TRUE(SearchFirst((folder.Path("huge.bin")).c_str(), kWalkMayHave, kRegularFile, entry));
  EXPECT_EQ(entry.size, 1u << 30);
  SearchClose(entry);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count in the year before, so a year runs from March and the leap day
  // comes last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4×146097 + 135080 −
  // 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Minutes since 1970-01-01 from the date, hour and minute; seconds are left out.
int64_t Minutes(const EntryTime& t) {
  return (DaysFromCivil(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute;
}

TEST_F(DirSearch, TimesAgreeWithTheirZoneFields) {
  folder.Write("t.txt", "t");
  DirEntry entry;
  ASSERT_TRUE(SearchFirst((folder.Path("t.txt")).c_str(), kWalkMayHave, kRegularFile, entry));
  SearchClose(entry);
  const EntryTime& utc = entry.utcTime;
  const EntryTime& local = entry.localTime;
  const int64_t now = static_cast<int64_t>(std::time(nullptr)) / 60;
  EXPECT_LE(std::abs(Minutes(utc) - now), 5) << "written just now";
  // In a zone two hours ahead of UTC, zoneBias is -120, and a local 14:00 gives a UTC time of
  // 12:00.
  EXPECT_EQ(Minutes(utc), Minutes(local) + local.zoneBias);
  EXPECT_EQ(utc.zoneBias, local.zoneBias);
  EXPECT_EQ(utc.summerTime, local.summerTime);
  EXPECT_EQ(utc.second, local.second);
  EXPECT_EQ(utc.millisecond, local.millisecond);
  EXPECT_LT(utc.millisecond, 1000u);
}

}  // namespace
