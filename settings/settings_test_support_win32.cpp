/*
 * Implements the test support over the registry. BeginThrowawayStore recreates a scratch key under
 * the current user and redirects HKEY_CURRENT_USER to it, so the Software\vornalt paths used by
 * both the store and this file land inside the scratch key. Values are planted with explicit
 * registry types through SetRaw. InspectValue reads a value in two queries: first its size, then
 * its bytes.
 */
#include <windows.h>

#include <string>

#include "settings/settings_test_support.h"

namespace {

constexpr char kThrowawayKey[] = "Software\\QuillmendTests";
constexpr char kKeyPath[] = "Software\\vornalt";

// Holds the open scratch key for as long as the override lasts. EndThrowawayStore closes it.
HKEY throwawayRoot = nullptr;

// Runs fn on the settings key opened with access, if it exists.
template <typename Fn>
void WithSettingsKey(REGSAM access, Fn fn) {
  HKEY key;
  // If the key is missing or fails to open, fn is simply not run.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, access, &key) != ERROR_SUCCESS) return;
  fn(key);
  RegCloseKey(key);
}

void SetRaw(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  // Creates the settings key if it is missing, so planting a value also creates the key.
  RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

}  // namespace

const bool kNumbersReadAsText = false;
const bool kFullTextWithoutNulReads = false;

// The current user's root is redirected to a key of the test's own for this
// process, so the store's real HKEY_CURRENT_USER calls land there.
void BeginThrowawayStore() {
  // Deleting first keeps leftovers of an earlier run out of the new store.
  RegDeleteTreeA(HKEY_CURRENT_USER, kThrowawayKey);
  RegCreateKeyExA(HKEY_CURRENT_USER, kThrowawayKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &throwawayRoot, nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, throwawayRoot);
}

void EndThrowawayStore() {
  // The override is removed first, so the delete resolves against the real current-user root where
  // the scratch key lives.
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegCloseKey(throwawayRoot);
  RegDeleteTreeA(HKEY_CURRENT_USER, kThrowawayKey);
}

bool SettingsKeyExists() {
  bool exists = false;
  WithSettingsKey(KEY_READ, [&](HKEY) { exists = true; });
  return exists;
}

void DeleteSettingsKey() {
  RegDeleteTreeA(HKEY_CURRENT_USER, kKeyPath);
}

void PlantText(const char* name, std::string_view bytes) {
  SetRaw(name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

void PlantNonText(const char* name) {
  // These are the bytes of a valid flag text, so only the REG_BINARY type makes the store refuse
  // it.
  SetRaw(name, REG_BINARY, "1\0", 2);
}

void PlantNumberOne(const char* name) {
  const DWORD one = 1;
  SetRaw(name, REG_DWORD, &one, sizeof one);
}

StoredValue InspectValue(const char* name) {
  StoredValue value{StoredKind::kMissing, {}};
  WithSettingsKey(KEY_READ, [&](HKEY key) {
    DWORD type;
    DWORD size = 0;
    // With a null buffer, this first query only reports the value's size.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
    value.bytes.resize(size);
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.bytes.data()), &size);
    // Keeps only the bytes that the second query reports.
    value.bytes.resize(size);
    value.kind = type == REG_SZ ? StoredKind::kText : StoredKind::kOther;
  });
  return value;
}
