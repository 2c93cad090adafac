/*
 * Tests the settings store through its load, save and per-value read and write calls, while the
 * support functions plant and inspect raw stored values behind the store's back. Each test runs
 * against a throwaway store made in SetUp and removed in TearDown, so it starts with no settings
 * key. Round trips compare a sample Settings field by field, and the parameterized suites feed
 * planted bytes to ReadFlagValue and ReadStringValue. Where the two platforms differ, the
 * expectations follow kNumbersReadAsText and kFullTextWithoutNulReads.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/startup.h"
#include "settings/settings_test_support.h"

namespace {

// The loops over this list check exactly these seven value names and no others.
constexpr const char* kValueNames[] = {"find",          "replace",         "path", "mask", "subdir",
                                       "casesensitive", "acceptconditions"};

class SettingsStore : public testing::Test {
 protected:
  // The parameterized suites derive from this fixture, so each of their cases also gets a fresh
  // store.
  void SetUp() override { BeginThrowawayStore(); }
  void TearDown() override { EndThrowawayStore(); }
};

// The field's whole text, which must end with a NUL within its capacity.
template <size_t N>
std::string TextOf(const char (&field)[N]) {
  // The search is bounded by N so that an unterminated field is not read past its end. If there is
  // no NUL, the test fails but all N bytes are returned, so the mismatch still shows in the
  // comparison.
  const void* nul = std::memchr(field, 0, N);
  EXPECT_NE(nul, nullptr) << "field has no NUL within its capacity";
  return nul == nullptr ? std::string(field, N) : std::string(field);
}

Settings SampleSettings() {
  Settings settings;
  SetDefaultSettings(settings);
  // The find text fills all kTextChars characters, and the round trip expects kTextCapacity stored
  // bytes, which is kTextChars plus the NUL. The '<' and '>' markers make truncation at either end
  // visible.
  std::string find(kTextChars, 'x');
  find.front() = '<';
  find.back() = '>';
  std::strcpy(settings.find, find.c_str());
  // The CRLF pairs and the empty line check that multi-line text survives the round trip
  // unchanged.
  std::strcpy(settings.replace, "first line\r\nsecond line\r\n\r\nend");
  std::strcpy(settings.path, "C:\\Users\\someone\\Documents\\site pages");
  // An empty mask can be told apart from the default "*.*".
  settings.mask[0] = '\0';
  // The flags mix 1 and 0, so a swapped or dropped flag shows.
  settings.subdir = 1;
  settings.casesensitive = 0;
  settings.acceptconditions = 1;
  return settings;
}

void ExpectSameSettings(const Settings& actual, const Settings& expected) {
  EXPECT_EQ(TextOf(actual.find), TextOf(expected.find));
  EXPECT_EQ(TextOf(actual.replace), TextOf(expected.replace));
  EXPECT_EQ(TextOf(actual.path), TextOf(expected.path));
  EXPECT_EQ(TextOf(actual.mask), TextOf(expected.mask));
  EXPECT_EQ(actual.subdir, expected.subdir);
  EXPECT_EQ(actual.casesensitive, expected.casesensitive);
  EXPECT_EQ(actual.acceptconditions, expected.acceptconditions);
}

TEST_F(SettingsStore, NothingStoredCreatesTheKeyAndKeepsTheDefaults) {
  ASSERT_FALSE(SettingsKeyExists());
  Settings settings;
  SetDefaultSettings(settings);
  LoadSettings(settings);

  EXPECT_TRUE(SettingsKeyExists());
  Settings defaults;
  SetDefaultSettings(defaults);
  ExpectSameSettings(settings, defaults);
  EXPECT_EQ(TextOf(settings.mask), "*.*");

  // These sentinels show that failed reads leave their outputs alone.
  char text[kTextCapacity] = "before";
  uint8_t flag = 7;
  for (const char* name : kValueNames) {
    EXPECT_FALSE(ReadStringValue(text, name)) << name;
    EXPECT_FALSE(ReadFlagValue(flag, name)) << name;
    EXPECT_EQ(InspectValue(name).kind, StoredKind::kMissing) << name;
  }
  EXPECT_EQ(TextOf(text), "before");
  EXPECT_EQ(flag, 7);
}

TEST_F(SettingsStore, AllSevenValuesRoundTrip) {
  const Settings saved = SampleSettings();
  SaveSettings(saved);

  Settings loaded;
  SetDefaultSettings(loaded);
  LoadSettings(loaded);
  ExpectSameSettings(loaded, saved);
  EXPECT_EQ(TextOf(loaded.mask), "") << "an empty mask stays empty";

  // Only the text up to and including its NUL is stored. A full find field therefore takes exactly
  // kTextCapacity bytes.
  const StoredValue find = InspectValue("find");
  EXPECT_EQ(find.bytes.size(), kTextCapacity);
  EXPECT_EQ(find.bytes, std::string(saved.find) + '\0');
  EXPECT_EQ(InspectValue("replace").bytes, std::string(saved.replace) + '\0');
  EXPECT_EQ(InspectValue("mask").bytes, std::string(1, '\0'));
  // Flags are stored as text, so "1" plus its NUL takes two bytes.
  EXPECT_EQ(InspectValue("subdir").bytes, std::string("1\0", 2));
  EXPECT_EQ(InspectValue("casesensitive").bytes, std::string("0\0", 2));
}

// Values planted with another kind, including a number, are all stored again as text by the save.
TEST_F(SettingsStore, SavingMakesEveryValueATextAgain) {
  for (const char* name : kValueNames) PlantNonText(name);
  PlantNumberOne("subdir");
  SaveSettings(SampleSettings());
  for (const char* name : kValueNames)
    EXPECT_EQ(InspectValue(name).kind, StoredKind::kText) << name;
}

// A save after the key was deleted creates the key again rather than failing.
TEST_F(SettingsStore, KeyDeletedWhileRunningIsCreatedAgainBySave) {
  Settings settings;
  SetDefaultSettings(settings);
  LoadSettings(settings);
  ASSERT_TRUE(SettingsKeyExists());
  DeleteSettingsKey();
  ASSERT_FALSE(SettingsKeyExists());

  const Settings saved = SampleSettings();
  SaveSettings(saved);
  EXPECT_TRUE(SettingsKeyExists());
  Settings loaded;
  SetDefaultSettings(loaded);
  LoadSettings(loaded);
  ExpectSameSettings(loaded, saved);
}

TEST_F(SettingsStore, WithTheKeyGoneValueOperationsFail) {
  // The key is opened and then deleted, so the writes below have no key to use.
  ASSERT_TRUE(OpenSettingsKey(kSettingsKeyPath));
  DeleteSettingsKey();
  EXPECT_FALSE(WriteStringValue("text", "path"));
  EXPECT_FALSE(WriteFlagValue(1, "subdir"));
  EXPECT_FALSE(SettingsKeyExists()) << "only opening the key creates it";
}

struct FlagCase {
  const char* label;
  std::string stored;  // the value's bytes
  bool read;           // ReadFlagValue's result
  uint8_t flag;        // the flag afterwards (7 = kept)
};

// Only a text that is exactly "1" up to its first NUL reads as set. Any other text that fits reads
// as 0: for example, "10" and "1 " give 0, while "1\0zz" gives 1 because reading stops at the NUL.
// Texts of 16 characters or more do not fit, so the read fails and the flag keeps 7.
const FlagCase kFlagCases[] = {
    {"one", std::string("1\0", 2), true, 1},
    {"zero", std::string("0\0", 2), true, 0},
    {"empty", std::string(1, '\0'), true, 0},
    {"true", std::string("true\0", 5), true, 0},
    {"yes", std::string("yes\0", 4), true, 0},
    {"leading_zero", std::string("01\0", 3), true, 0},
    {"ten", std::string("10\0", 3), true, 0},
    {"one_space", std::string("1 \0", 3), true, 0},
    {"one_then_bytes_after_nul", std::string("1\0zz", 4), true, 1},
    {"one_without_nul", "1", true, 1},
    {"fifteen_characters", std::string(15, '1') + '\0', true, 0},
    {"sixteen_bytes_without_nul", std::string(16, '1'), kFullTextWithoutNulReads,
     static_cast<uint8_t>(kFullTextWithoutNulReads ? 0 : 7)},
    {"sixteen_characters", std::string(16, '1') + '\0', false, 7},
    {"long_text", std::string(300, '1') + '\0', false, 7},
};

// gtest prints only the label rather than the stored bytes.
void PrintTo(const FlagCase& c, std::ostream* out) {
  *out << c.label;
}

class FlagDecoding : public SettingsStore, public testing::WithParamInterface<FlagCase> {};

TEST_P(FlagDecoding, ReadsExactlyOneAsSet) {
  const FlagCase& c = GetParam();
  PlantText("casesensitive", c.stored);
  // Planting bypasses the store, so the key is opened before the single-value read.
  ASSERT_TRUE(OpenSettingsKey(kSettingsKeyPath));
  uint8_t flag = 7;
  EXPECT_EQ(ReadFlagValue(flag, "casesensitive"), c.read);
  EXPECT_EQ(flag, c.flag);
}

// Labels become the test names, so they must stay letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(StoredTexts, FlagDecoding, testing::ValuesIn(kFlagCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsStore, FlagOfAnotherKindKeepsItsValue) {
  PlantNonText("subdir");
  PlantNumberOne("acceptconditions");
  Settings settings;
  SetDefaultSettings(settings);
  settings.subdir = 1;
  LoadSettings(settings);
  EXPECT_EQ(settings.subdir, 1);
  // Untyped values read the number's bytes as the text "\1", which is not "1".
  EXPECT_EQ(settings.acceptconditions, 0);
  uint8_t flag = 7;
  // The registry refuses the number as another type and keeps 7. The folder of files reads "\1" as
  // a text that is not "1", which gives 0.
  EXPECT_EQ(ReadFlagValue(flag, "acceptconditions"), kNumbersReadAsText);
  EXPECT_EQ(flag, kNumbersReadAsText ? 0 : 7);
}

TEST_F(SettingsStore, FlagsAreWrittenAsOneOrZero) {
  ASSERT_TRUE(OpenSettingsKey(kSettingsKeyPath));
  // Any nonzero flag is written as "1": both 2 and 255 store "1". std::string(text, 2) takes the
  // text plus its NUL.
  for (const auto& [flag, text] : {std::pair{0, "0"}, {1, "1"}, {2, "1"}, {255, "1"}}) {
    EXPECT_TRUE(WriteFlagValue(static_cast<uint8_t>(flag), "subdir"));
    EXPECT_EQ(InspectValue("subdir").bytes, std::string(text, 2)) << flag;
  }
}

struct TextCase {
  const char* label;
  std::string stored;  // the path value's bytes (field of kPathCapacity)
  bool read;
  std::string text;  // the field's text afterwards
};

// A path field holds kPathChars characters plus the NUL. One character more refuses the whole
// read, and "previous" is kept.
const TextCase kTextCases[] = {
    {"fits_exactly", std::string(kPathChars, 'p') + '\0', true, std::string(kPathChars, 'p')},
    {"one_too_long", std::string(kPathChars + 1, 'p') + '\0', false, "previous"},
    {"much_too_long", std::string(5000, 'p') + '\0', false, "previous"},
    {"without_nul", "C:\\data", true, "C:\\data"},
    {"full_without_nul", std::string(kPathCapacity, 'p'), kFullTextWithoutNulReads,
     kFullTextWithoutNulReads ? std::string(kPathChars, 'p') : "previous"},
    {"bytes_after_nul", std::string("C:\\a\0C:\\b", 9), true, "C:\\a"},
    {"empty", std::string(1, '\0'), true, ""},
};

void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.label;
}

class TextReading : public SettingsStore, public testing::WithParamInterface<TextCase> {};

// The field's bytes beyond the text are set to 'z' first, so that a field
// left without its NUL shows.
TEST_P(TextReading, KeepsTheFieldTerminated) {
  const TextCase& c = GetParam();
  PlantText("path", c.stored);
  ASSERT_TRUE(OpenSettingsKey(kSettingsKeyPath));
  char field[kPathCapacity];
  // "previous" fills bytes 0 to 8, including its NUL. Bytes from 9 onward stay 'z' unless a read
  // writes there.
  std::memset(field, 'z', sizeof field);
  std::strcpy(field, "previous");
  EXPECT_EQ(ReadStringValue(field, "path"), c.read);
  EXPECT_EQ(TextOf(field), c.text);
  if (!c.read) {
    EXPECT_EQ(std::string(field + 9, 4), "zzzz") << "a failed read wrote into the field";
  }
}

INSTANTIATE_TEST_SUITE_P(StoredTexts, TextReading, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsStore, TextOfAnotherKindKeepsThePreviousText) {
  PlantNonText("find");
  PlantNumberOne("mask");
  Settings settings;
  SetDefaultSettings(settings);
  std::strcpy(settings.find, "previous find");
  LoadSettings(settings);
  EXPECT_EQ(TextOf(settings.find), "previous find");
  if (!kNumbersReadAsText) {
    EXPECT_EQ(TextOf(settings.mask), "*.*");
  }
}

// One character over kTextChars is refused whole, not truncated to fit.
TEST_F(SettingsStore, LongFindTextIsRefusedWhole) {
  PlantText("find", std::string(kTextChars + 1, 'f') + '\0');
  Settings settings;
  SetDefaultSettings(settings);
  std::strcpy(settings.find, "kept");
  LoadSettings(settings);
  EXPECT_EQ(TextOf(settings.find), "kept");
}

// Only the bytes up to and including the first NUL are stored: 4 bytes, not the buffer's 8.
TEST_F(SettingsStore, WriteStoresTheTextUpToItsNul) {
  ASSERT_TRUE(OpenSettingsKey(kSettingsKeyPath));
  const char buffer[8] = {'a', 'b', 'c', '\0', 'z', 'z', 'z', 'z'};
  EXPECT_TRUE(WriteStringValue(buffer, "path"));
  EXPECT_EQ(InspectValue("path").bytes, std::string("abc\0", 4));
}

// Storing text plus NUL would read past a buffer that the text fills.
TEST_F(SettingsStore, TextWithoutNulIsRefusedAndTheStoredValueStays) {
  // The stored value is planted first, so a refused write can be seen to leave it unchanged.
  PlantText("path", std::string("old\0", 4));
  ASSERT_TRUE(OpenSettingsKey(kSettingsKeyPath));
  const char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_FALSE(WriteStringValue(full, "path"));
  EXPECT_EQ(InspectValue("path").bytes, std::string("old\0", 4));
}

// After a refused key path, reads and writes fail rather than reaching the stored value.
TEST_F(SettingsStore, OverlongKeyPathIsRefused) {
  PlantText("path", std::string("stored\0", 7));
  const std::string path = "Software\\" + std::string(kKeyPathCapacity, 'k');
  EXPECT_FALSE(OpenSettingsKey(path.c_str()));
  char field[kPathCapacity] = "previous";
  EXPECT_FALSE(ReadStringValue(field, "path"));
  EXPECT_FALSE(WriteStringValue("new", "path"));
  EXPECT_EQ(TextOf(field), "previous");
  EXPECT_EQ(InspectValue("path").bytes, std::string("stored\0", 7));
}

TEST_F(SettingsStore, EnsureKeyCreatesAMissingKeyAndAcceptsAnExistingOne) {
  // A second call on an existing key succeeds and keeps that key's values.
  EXPECT_TRUE(EnsureKey(SettingsRoot::CurrentUser, kSettingsKeyPath));
  EXPECT_TRUE(SettingsKeyExists());
  PlantText("mask", std::string("*.txt\0", 6));
  EXPECT_TRUE(EnsureKey(SettingsRoot::CurrentUser, kSettingsKeyPath));
  EXPECT_EQ(InspectValue("mask").bytes, std::string("*.txt\0", 6));
}

}  // namespace
