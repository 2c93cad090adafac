/*
 * Implements the test support over a folder of files. The throwaway store is a temporary directory
 * set as XDG_CONFIG_HOME, the settings key is its Software/vornalt folder, and each value is a
 * file holding exactly the value's bytes. Another kind of value is a symlink, and InspectValue
 * tells the kinds apart by the directory entry's type.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/settings_test_support.h"

namespace {

// Set by BeginThrowawayStore, which must run before any other function here.
std::filesystem::path throwawayRoot;

std::filesystem::path KeyFolder() {
  return throwawayRoot / "Software" / "vornalt";
}

}  // namespace

const bool kNumbersReadAsText = true;
const bool kFullTextWithoutNulReads = true;

void BeginThrowawayStore() {
  char pattern[] = "/tmp/qm-settings-XXXXXX";
  throwawayRoot = mkdtemp(pattern);
  // The overwrite flag 1 replaces any value already in the environment.
  setenv("XDG_CONFIG_HOME", throwawayRoot.c_str(), 1);
}

void EndThrowawayStore() {
  std::filesystem::remove_all(throwawayRoot);
  unsetenv("XDG_CONFIG_HOME");
}

bool SettingsKeyExists() {
  return std::filesystem::is_directory(KeyFolder());
}

void DeleteSettingsKey() {
  std::filesystem::remove_all(KeyFolder());
}

void PlantText(const char* name, std::string_view bytes) {
  std::filesystem::create_directories(KeyFolder());
  // The old entry is removed first, so a symlink planted earlier is replaced rather than written
  // through by the ofstream.
  std::filesystem::remove_all(KeyFolder() / name);
  std::ofstream(KeyFolder() / name, std::ios::binary).write(bytes.data(), bytes.size());
}

// Values are files, so another kind of value is another kind of entry: a
// link, here to a good text outside the key's folder that must not be read.
void PlantNonText(const char* name) {
  PlantText(name, "");
  std::filesystem::remove(KeyFolder() / name);
  const std::filesystem::path outside = throwawayRoot / name;
  // The target holds the valid text "1" with its NUL, so a store that followed the link would read
  // it.
  std::ofstream(outside, std::ios::binary).write("1\0", 2);
  std::filesystem::create_symlink(outside, KeyFolder() / name);
}

void PlantNumberOne(const char* name) {
  PlantText(name, std::string_view("\1\0\0\0", 4));
}

StoredValue InspectValue(const char* name) {
  const std::filesystem::path file = KeyFolder() / name;
  // symlink_status does not follow links, so a planted link counts as kOther.
  const auto status = std::filesystem::symlink_status(file);
  if (!std::filesystem::exists(status)) return {StoredKind::kMissing, {}};
  if (!std::filesystem::is_regular_file(status)) return {StoredKind::kOther, {}};
  std::ifstream in(file, std::ios::binary);
  return {StoredKind::kText,
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}
