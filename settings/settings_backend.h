// What each platform's store provides to the portable operations: the key's
// folder or registry key is opened and closed around every single value.
// Failures are the system's numbers: errno on Linux, Win32 error codes on
// Windows; 0 means success.
#pragma once

#include <span>

#include "settings/settings_store.h"

// The key that value operations address, as set by OpenSettingsKey.
struct SettingsTarget {
  SettingsRoot root;
  const char* path;  // NUL-terminated, at most kKeyPathCapacity bytes
};

// Opens the key at path for writing, creating it when missing. 0 when it
// exists and can be written to, else why not.
int CreateKey(SettingsRoot root, const char* path);

// How the query of one value ended.
enum class ValueQuery {
  kRead,        // the value's bytes are in scratch
  kNotText,     // nothing is stored under the name, or a value that a text read
                // refuses (another kind, too long); a save may replace it
  kUnreadable,  // a value is stored but could not be read; a save must keep it
};

// Reads the named text value into scratch. kRead only when the value exists,
// is stored as text and its bytes (the NUL included) fit scratch.size(); the
// bytes beyond the stored ones are left as they were.
ValueQuery QueryTextValue(const SettingsTarget& target, const char* name, std::span<char> scratch);

// Stores bytes (the text and its NUL) as the named text value, replacing a
// value of any kind. 0 when stored; else why not, and the old value is
// untouched.
int SetTextValue(const SettingsTarget& target, const char* name, std::span<const char> bytes);
