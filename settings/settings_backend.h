// What each platform's store provides to the portable operations: the key's
// folder or registry key is opened and closed around every single value.
#pragma once

#include <span>

#include "settings/settings_store.h"

// The key that value operations address, as set by OpenSettingsKey.
struct SettingsTarget {
  SettingsRoot root;
  const char* path;  // NUL-terminated, at most kKeyPathCapacity bytes
};

// Reads the named text value into scratch. True only when the value exists,
// is stored as text and its bytes (the NUL included) fit scratch.size(); the
// bytes beyond the stored ones are left as they were.
bool QueryTextValue(const SettingsTarget& target, const char* name, std::span<char> scratch);

// Stores bytes (the text and its NUL) as the named text value, replacing a
// value of any kind. True when stored; on false the old value is untouched.
bool SetTextValue(const SettingsTarget& target, const char* name, std::span<const char> bytes);
