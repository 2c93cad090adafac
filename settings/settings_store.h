// The settings store: the seven fields of Settings kept between runs as
// text values of one per-user key (the registry on Windows, a folder of
// small files on Linux). Value operations answer with a boolean; a save
// answers with the system's reason for its first failure, which the Windows
// program ignores.
#pragma once

#include <cstdint>
#include <span>

#include "common/types.h"

// The key that holds the seven values, below the current user's root.
inline constexpr char kSettingsKeyPath[] = "Software\\vornalt";
// Capacity of a key path, the NUL included.
inline constexpr uint32_t kKeyPathCapacity = 256;
// A flag is read through a text of this capacity, the NUL included.
inline constexpr uint32_t kFlagTextCapacity = 16;
// The largest text value: a find or replace block, or the folder (longer on
// Linux).
inline constexpr uint32_t kLargestValueCapacity =
    kTextCapacity > kFolderCapacity ? kTextCapacity : kFolderCapacity;

// The per-user root a key path starts from: HKEY_CURRENT_USER on Windows, the
// user's configuration folder (${XDG_CONFIG_HOME:-$HOME/.config}) on Linux.
enum class SettingsRoot { CurrentUser };

// Reads find, replace, path, mask, subdir, casesensitive, acceptconditions in
// this order; a value that cannot be read leaves its field as it was. The
// values that are stored but could not be read are remembered until the next
// load, so that no save puts a field that never held them over them.
void LoadSettings(Settings& settings);

// How a save ended: error is 0 when the key could be opened and every value
// was stored or kept, else the system's number for the first failure (errno
// on Linux, a Win32 error code on Windows).
struct SettingsSaveResult {
  int error;
};
// Writes the seven values in the same order, creating the key if missing,
// except those the last load found stored but unreadable. Every value is
// tried even after a failure.
SettingsSaveResult SaveSettings(const Settings& settings);

// Makes the key at path (backslash-separated, at most 255 characters) below
// the current user's root the target of every later value operation, and
// creates it when missing. A longer path is refused: false, and every value
// operation fails until a target is set.
bool OpenSettingsKey(const char* path);
// True when the key exists and can be opened for writing, or has been created.
bool EnsureKey(SettingsRoot root, const char* path);

// Reads the named value into field, at most field.size() bytes with the NUL.
// True only when the value exists, holds text, and fits the field; the field
// then holds the stored text, always ending with a NUL within its capacity.
// On false the field is left exactly as it was. Fields larger than
// kLargestValueCapacity, the largest value the store keeps, are refused.
bool ReadStringValue(std::span<char> field, const char* name);
// Stores the text (up to its first NUL) with its NUL as the named text value,
// replacing a value of any kind. A text without a NUL within its capacity is
// refused and the stored value stays as it was.
bool WriteStringValue(std::span<const char> text, const char* name);

// Sets flag to 1 when the stored text is exactly "1", else to 0; the flag is
// written only when the value was read.
bool ReadFlagValue(uint8_t& flag, const char* name);
// Stores "1" for a non-zero flag, else "0".
bool WriteFlagValue(uint8_t flag, const char* name);
