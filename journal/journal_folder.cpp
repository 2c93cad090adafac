/*
 * Names job and undo journals by number and lists the numbers found in a folder. Numbers are
 * written zero-padded to at least six digits and parsed back exactly from between the prefix and
 * suffix. The list is sorted as numbers, not names.
 */
#include "journal/journal_folder.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "fs/native_folder.h"

namespace {

constexpr std::string_view kJobPrefix = "job-";
constexpr std::string_view kJobSuffix = ".journal";

std::string NumberedPath(const std::string& folder, uint64_t number, const char* suffix) {
  char name[64];
  // Number 42 with ".undo" gives "job-000042.undo"; numbers past 999999 simply get wider. folder
  // is prepended as is, so it must already end in the separator.
  std::snprintf(name, sizeof name, "job-%06" PRIu64 "%s", number, suffix);
  return folder + name;
}

bool ParseJobName(std::string_view name, uint64_t& number) {
  if (!name.starts_with(kJobPrefix) || !name.ends_with(kJobSuffix)) return false;
  const std::string_view digits =
      name.substr(kJobPrefix.size(), name.size() - kJobPrefix.size() - kJobSuffix.size());
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars takes no sign or spaces and fails beyond uint64_t, so "job-1a.journal" and
  // "job-.journal" are skipped, and so are ".undo" names, by their suffix.
  return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

}  // namespace

std::string JobJournalPath(const std::string& folder, uint64_t number) {
  return NumberedPath(folder, number, kJobSuffix.data());
}

std::string UndoJournalPath(const std::string& folder, uint64_t number) {
  return NumberedPath(folder, number, ".undo");
}

std::vector<uint64_t> JobNumbers(const std::string& folder) {
  std::vector<uint64_t> numbers;
  NativeFolder open;
  std::vector<FolderEntry> entries;
  // A folder that cannot be opened or listed gives no numbers rather than an error.
  if (NativeFolder::OpenRoot(folder, open) != 0 || open.List(entries) != 0) return numbers;
  for (const FolderEntry& entry : entries) {
    uint64_t number = 0;
    if (entry.facts.kind == EntryKind::File && ParseJobName(entry.name, number)) {
      numbers.push_back(number);
    }
  }
  // Sorted so callers see jobs oldest first.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}
