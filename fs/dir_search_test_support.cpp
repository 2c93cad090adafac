/*
 * Shared by both platforms' search tests: ListNames drains one search into a sorted list of names,
 * and ExpectKnownInstant compares a broken-down UTC time with the instant both time tests stamp.
 */
#include "fs/dir_search_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

std::vector<std::string> ListNames(const std::string& pattern, AttributeSet mayHave,
                                   AttributeSet mustHave) {
  std::vector<std::string> names;
  DirEntry entry;
  if (!SearchFirst(pattern.c_str(), mayHave, mustHave, entry)) return names;
  do {
    names.emplace_back(entry.name);
  } while (SearchNext(entry));
  SearchClose(entry);
  // Sorting makes the result independent of the order in which the platform lists entries.
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectKnownInstant(const EntryTime& utc) {
  EXPECT_EQ(utc.year, 2021u);
  EXPECT_EQ(utc.month, 7u);
  EXPECT_EQ(utc.day, 1u);
  EXPECT_EQ(utc.hour, 12u);
  EXPECT_EQ(utc.minute, 34u);
  EXPECT_EQ(utc.second, 56u);
  EXPECT_EQ(utc.millisecond, 789u);
}
