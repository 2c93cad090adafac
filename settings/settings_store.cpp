#include "settings/settings_store.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "settings/settings_backend.h"

namespace {

// The target of all value operations; empty until OpenSettingsKey succeeds.
struct StoreState {
  SettingsRoot root = SettingsRoot::CurrentUser;
  char path[kKeyPathCapacity] = {};
  bool targetSet = false;
} store;

SettingsTarget CurrentTarget() {
  return {store.root, store.path};
}

// The stored bytes become the field's text: up to the first NUL, and never
// more than leaves room for the NUL that always follows.
void TakeStoredText(std::span<const char> stored, std::span<char> field) {
  const uint32_t length = std::min<uint32_t>(TextLength(stored), field.size() - 1);
  std::memcpy(field.data(), stored.data(), length);
  field[length] = '\0';
}

// The comparison ends at the NUL, so "10" or "1 " is not set.
bool IsSetFlagText(const char* text) {
  return std::strcmp(text, "1") == 0;
}

}  // namespace

bool OpenSettingsKey(const char* path) {
  store.targetSet = false;
  if (path == nullptr || strnlen(path, kKeyPathCapacity) == kKeyPathCapacity) return false;
  store.root = SettingsRoot::CurrentUser;
  std::strcpy(store.path, path);
  store.targetSet = true;
  return EnsureKey(store.root, store.path);
}

bool ReadStringValue(std::span<char> field, const char* name) {
  if (!store.targetSet || name == nullptr || field.empty() || field.size() > kTextCapacity) {
    return false;
  }
  // A failed query may have written part of a value; only a good one may
  // reach the field.
  char scratch[kTextCapacity] = {};
  if (!QueryTextValue(CurrentTarget(), name, std::span(scratch, field.size()))) return false;
  TakeStoredText(std::span(scratch, field.size()), field);
  return true;
}

bool WriteStringValue(std::span<const char> text, const char* name) {
  const uint32_t length = TextLength(text);
  if (!store.targetSet || name == nullptr || length == text.size()) return false;
  return SetTextValue(CurrentTarget(), name, text.first(length + 1));
}

bool ReadFlagValue(uint8_t& flag, const char* name) {
  char text[kFlagTextCapacity];
  if (!ReadStringValue(text, name)) return false;
  flag = IsSetFlagText(text) ? 1 : 0;
  return true;
}

bool WriteFlagValue(uint8_t flag, const char* name) {
  char text[kFlagTextCapacity] = {};
  text[0] = flag != 0 ? '1' : '0';
  return WriteStringValue(text, name);
}

void LoadSettings(Settings& settings) {
  OpenSettingsKey(kSettingsKeyPath);
  ReadStringValue(settings.find, "find");
  ReadStringValue(settings.replace, "replace");
  ReadStringValue(settings.path, "path");
  ReadStringValue(settings.mask, "mask");
  ReadFlagValue(settings.subdir, "subdir");
  ReadFlagValue(settings.casesensitive, "casesensitive");
  ReadFlagValue(settings.acceptconditions, "acceptconditions");
}

void SaveSettings(const Settings& settings) {
  OpenSettingsKey(kSettingsKeyPath);
  WriteStringValue(settings.find, "find");
  WriteStringValue(settings.replace, "replace");
  WriteStringValue(settings.path, "path");
  WriteStringValue(settings.mask, "mask");
  WriteFlagValue(settings.subdir, "subdir");
  WriteFlagValue(settings.casesensitive, "casesensitive");
  WriteFlagValue(settings.acceptconditions, "acceptconditions");
}
