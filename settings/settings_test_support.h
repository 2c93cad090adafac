// What the store's tests need to see and plant behind the store's back, over
// the platform's real store in a throwaway place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Points the current user's store at an empty place of the test's own, so
// that no real settings are read or touched, and removes it afterwards.
void BeginThrowawayStore();
void EndThrowawayStore();

// The settings key (Software\vornalt) of the throwaway store.
bool SettingsKeyExists();
void DeleteSettingsKey();

// Stores exactly these bytes as the named text value of the settings key
// (creating the key), NUL or not.
void PlantText(const char* name, std::string_view bytes);
// Stores a value of another kind than text, which no text read accepts.
void PlantNonText(const char* name);
// Stores the 32-bit number 1 the platform's way: a REG_DWORD in the registry;
// in a folder of files, whose values are untyped, its four bytes "\1\0\0\0".
void PlantNumberOne(const char* name);
// Whether a stored number reads as a text (the folder of files) or fails as
// a value of another type (the registry).
extern const bool kNumbersReadAsText;

// Whether a text without a NUL that fills a field exactly is read (the folder
// of files) or refused as too long (the registry's query, which wants room
// for the NUL it adds).
extern const bool kFullTextWithoutNulReads;

enum class StoredKind { kMissing, kText, kOther };
struct StoredValue {
  StoredKind kind;
  std::string bytes;  // all stored bytes of a text value
};
StoredValue InspectValue(const char* name);
