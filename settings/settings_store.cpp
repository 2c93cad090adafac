#include "settings/settings_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/text.h"
#include "settings/settings_backend.h"

namespace {

// The seven values in the order they are loaded and saved.
enum SettingsValue {
  kFind,
  kReplace,
  kPath,
  kMask,
  kSubdir,
  kCaseSensitive,
  kAcceptConditions,
  kValueCount
};
constexpr const char* kValueNames[kValueCount] = {
    "find", "replace", "path", "mask", "subdir", "casesensitive", "acceptconditions"};

// The target of all value operations; none until a key path is set.
struct StoreState {
  SettingsRoot root = SettingsRoot::CurrentUser;
  char path[kKeyPathCapacity] = {};
  bool targetSet = false;
  // The values that the last load found stored but could not read.
  bool unreadable[kValueCount] = {};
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

// Makes path the target of the value operations; a path without a NUL within
// kKeyPathCapacity is refused and leaves no target.
bool SetTarget(const char* path) {
  store.targetSet = false;
  if (path == nullptr || strnlen(path, kKeyPathCapacity) == kKeyPathCapacity) return false;
  store.root = SettingsRoot::CurrentUser;
  std::strcpy(store.path, path);
  store.targetSet = true;
  return true;
}

ValueQuery ReadText(std::span<char> field, const char* name) {
  if (!store.targetSet || name == nullptr || field.empty() ||
      field.size() > kLargestValueCapacity) {
    return ValueQuery::kNotText;
  }
  // A failed query may have written part of a value; only a good one may
  // reach the field.
  char scratch[kLargestValueCapacity] = {};
  const ValueQuery query = QueryTextValue(CurrentTarget(), name, std::span(scratch, field.size()));
  if (query == ValueQuery::kRead) TakeStoredText(std::span(scratch, field.size()), field);
  return query;
}

ValueQuery ReadFlag(uint8_t& flag, const char* name) {
  char text[kFlagTextCapacity];
  const ValueQuery query = ReadText(text, name);
  if (query == ValueQuery::kRead) flag = IsSetFlagText(text) ? 1 : 0;
  return query;
}

int WriteText(std::span<const char> text, const char* name) {
  const uint32_t length = TextLength(text);
  if (!store.targetSet || name == nullptr || length == text.size()) return EINVAL;
  return SetTextValue(CurrentTarget(), name, text.first(length + 1));
}

int WriteFlag(uint8_t flag, const char* name) {
  char text[kFlagTextCapacity] = {};
  text[0] = flag != 0 ? '1' : '0';
  return WriteText(text, name);
}

void LoadText(std::span<char> field, SettingsValue value) {
  store.unreadable[value] = ReadText(field, kValueNames[value]) == ValueQuery::kUnreadable;
}

void LoadFlag(uint8_t& flag, SettingsValue value) {
  store.unreadable[value] = ReadFlag(flag, kValueNames[value]) == ValueQuery::kUnreadable;
}

// A value that could not be read is kept as it is: the field holds only its
// default, not what is stored.
int SaveText(std::span<const char> text, SettingsValue value) {
  return store.unreadable[value] ? 0 : WriteText(text, kValueNames[value]);
}

int SaveFlag(uint8_t flag, SettingsValue value) {
  return store.unreadable[value] ? 0 : WriteFlag(flag, kValueNames[value]);
}

int FirstError(std::span<const int> errors) {
  const auto failed =
      std::find_if(errors.begin(), errors.end(), [](int error) { return error != 0; });
  return failed == errors.end() ? 0 : *failed;
}

}  // namespace

bool EnsureKey(SettingsRoot root, const char* path) {
  return CreateKey(root, path) == 0;
}

bool OpenSettingsKey(const char* path) {
  return SetTarget(path) && EnsureKey(store.root, store.path);
}

bool ReadStringValue(std::span<char> field, const char* name) {
  return ReadText(field, name) == ValueQuery::kRead;
}

bool WriteStringValue(std::span<const char> text, const char* name) {
  return WriteText(text, name) == 0;
}

bool ReadFlagValue(uint8_t& flag, const char* name) {
  return ReadFlag(flag, name) == ValueQuery::kRead;
}

bool WriteFlagValue(uint8_t flag, const char* name) {
  return WriteFlag(flag, name) == 0;
}

void LoadSettings(Settings& settings) {
  OpenSettingsKey(kSettingsKeyPath);
  LoadText(settings.find, kFind);
  LoadText(settings.replace, kReplace);
  LoadText(settings.path, kPath);
  LoadText(settings.mask, kMask);
  LoadFlag(settings.subdir, kSubdir);
  LoadFlag(settings.casesensitive, kCaseSensitive);
  LoadFlag(settings.acceptconditions, kAcceptConditions);
}

SettingsSaveResult SaveSettings(const Settings& settings) {
  SetTarget(kSettingsKeyPath);
  // A braced list is evaluated in order: the key first, then each value.
  const int errors[] = {
      CreateKey(store.root, store.path),
      SaveText(settings.find, kFind),
      SaveText(settings.replace, kReplace),
      SaveText(settings.path, kPath),
      SaveText(settings.mask, kMask),
      SaveFlag(settings.subdir, kSubdir),
      SaveFlag(settings.casesensitive, kCaseSensitive),
      SaveFlag(settings.acceptconditions, kAcceptConditions),
  };
  return {FirstError(errors)};
}
