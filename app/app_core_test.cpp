/*
 * Tests three parts of the program's core through their public functions. ValidateInputs is
 * checked for which of find, path and mask it reports first, FormatReport for its exact two-line
 * text, and RunProgram for its call order through a StartupShell whose functions each log a step
 * into one global Script. Each start-up test resets gScript first, because the recording functions
 * take their answers from it and append to its step list, so a stale script would change both the
 * path taken and the steps compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/report.h"
#include "app/startup.h"
#include "app/validate.h"
#include "common/text.h"

namespace {

// Starts from the defaults and then overwrites only the three checked fields. Each span includes
// the terminating NUL (strlen + 1), so "x" hands TextAssign two chars, 'x' and '\0'.
Settings Inputs(const char* find, const char* path, const char* mask) {
  Settings settings;
  SetDefaultSettings(settings);
  TextAssign(std::span<const char>(find, std::strlen(find) + 1), settings.find);
  TextAssign(std::span<const char>(path, std::strlen(path) + 1), settings.path);
  TextAssign(std::span<const char>(mask, std::strlen(mask) + 1), settings.mask);
  return settings;
}

struct ValidationCase {
  const char* find;
  const char* path;
  const char* mask;
  const char* message;  // null: the inputs pass
  // The control ValidateInputs must name for focus; it is not checked when message is null.
  int focusControl;
};

class ValidateInputsTest : public testing::TestWithParam<ValidationCase> {};

TEST_P(ValidateInputsTest, FirstMissingInputDecides) {
  const ValidationCase& c = GetParam();
  const ValidationResult result = ValidateInputs(Inputs(c.find, c.path, c.mask));
  if (c.message == nullptr) {
    EXPECT_TRUE(result.ok);
    return;
  }
  EXPECT_FALSE(result.ok);
  EXPECT_STREQ(result.message, c.message);
  EXPECT_EQ(result.focusControl, c.focusControl);
}

// The cases fix the order: find is checked before path, and path before mask, so all three empty
// reports find. Blank-only text, a line break in find, a folder that does not exist and a mask
// with no wildcard all pass, so only empty fields fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateInputsTest,
    testing::Values(ValidationCase{"", "", "", "Enter find string.", IDC_FIND},
                    ValidationCase{"", "C:\\data", "*.txt", "Enter find string.", IDC_FIND},
                    ValidationCase{"x", "", "", "Enter or browse for path.", IDC_PATH},
                    ValidationCase{"x", "", "*.txt", "Enter or browse for path.", IDC_PATH},
                    ValidationCase{"x", "C:\\data", "", "Enter file mask, e.g. *.txt.", IDC_MASK},
                    ValidationCase{"   ", " ", " ", nullptr, 0},
                    ValidationCase{"a\r\nb", "C:\\no such folder", "no mask form", nullptr, 0}));

TEST(ValidateInputs, EmptyReplaceTextPasses) {
  Settings settings = Inputs("x", "C:\\data", "*.*");
  settings.replace[0] = '\0';
  EXPECT_TRUE(ValidateInputs(settings).ok);
}

// Every byte of Settings is 'a', flags included, so no text field holds a terminator, and
// validation is still expected to report ok.
TEST(ValidateInputs, FullBuffersWithoutNulPass) {
  Settings settings;
  std::memset(&settings, 'a', sizeof settings);
  EXPECT_TRUE(ValidateInputs(settings).ok);
}

struct ReportCase {
  JobCounters counters;
  const char* lineBreak;
  const char* report;
};

class FormatReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(FormatReportTest, CountsInOrderFoundReplacementsChanged) {
  const ReportCase& c = GetParam();
  char report[kReportCapacity];
  // Filling the buffer with '#' first makes a missing terminator or a stray byte after the text
  // show up in the comparison.
  std::memset(report, '#', sizeof report);
  FormatReport(c.counters, report, c.lineBreak);
  EXPECT_STREQ(report, c.report);
}

// JobCounters hold files found, files changed, replacements, in this order.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatReportTest,
    testing::Values(ReportCase{{0, 0, 0}, "\r", "0 files found.\r0 replacements in 0 files."},
                    ReportCase{{1, 1, 1}, "\r", "1 files found.\r1 replacements in 1 files."},
                    ReportCase{{12, 3, 7}, "\r", "12 files found.\r7 replacements in 3 files."},
                    ReportCase{
                        {4294967295u, 4294967295u, 4294967295u},
                        "\r",
                        "4294967295 files found.\r4294967295 replacements in 4294967295 files."},
                    ReportCase{{10, 0, 0}, "\n", "10 files found.\n0 replacements in 0 files."}));

// The start-up order, seen through a shell that records every step.
struct Script {
  // RecordLoad writes this into settings.acceptconditions. The cases with 1 and 2 both skip the
  // disclaimer, so any nonzero flag counts as accepted.
  uint8_t storedAcceptance = 0;
  bool answerYes = true;
  bool windowCreated = true;
  std::vector<std::string> steps;
  // A copy of settings as load received them, so a test can check that the defaults were set
  // before load ran.
  Settings seenByLoad{};
  Settings saved{};
};
// The shell is a constexpr table of plain functions, so their state has to live in a global.
Script gScript;

void RecordLoad(Settings& settings) {
  gScript.steps.push_back("load");
  gScript.seenByLoad = settings;
  // Changes only the acceptance flag, so every other default reaches the later steps as it was.
  settings.acceptconditions = gScript.storedAcceptance;
}
bool RecordDisclaimer() {
  gScript.steps.push_back("disclaimer");
  return gScript.answerYes;
}
void RecordInitControls() {
  gScript.steps.push_back("init");
}
bool RecordCreate(Settings& settings) {
  gScript.steps.push_back("create");
  // Writes to find only on success, so a test can tell that the settings saved are the ones this
  // step changed.
  if (gScript.windowCreated) TextAssign("from the window", settings.find);
  return gScript.windowCreated;
}
void RecordCannotCreate() {
  gScript.steps.push_back("cannot create");
}
void RecordLoop() {
  gScript.steps.push_back("loop");
}
void RecordSave(const Settings& settings) {
  gScript.steps.push_back("save");
  gScript.saved = settings;
}

constexpr StartupShell kRecordingShell{RecordLoad,   RecordDisclaimer,   RecordInitControls,
                                       RecordCreate, RecordCannotCreate, RecordLoop,
                                       RecordSave};

struct StartupCase {
  const char* name;
  uint8_t storedAcceptance;
  bool answerYes;
  bool windowCreated;
  std::vector<std::string> steps;
};

class RunProgramTest : public testing::TestWithParam<StartupCase> {};

TEST_P(RunProgramTest, StepsInOrderAndExitCodeZero) {
  const StartupCase& c = GetParam();
  // Resets the script, then copies the case's answers into it before RunProgram reads them.
  gScript = Script{};
  gScript.storedAcceptance = c.storedAcceptance;
  gScript.answerYes = c.answerYes;
  gScript.windowCreated = c.windowCreated;
  Settings settings;
  // Fills settings with 'x' bytes, so a field that RunProgram did not reset would show up.
  std::memset(&settings, 'x', sizeof settings);
  // Every path is expected to return 0, including a refused disclaimer and a window that could not
  // be created.
  EXPECT_EQ(RunProgram(settings, kRecordingShell), 0);
  EXPECT_EQ(gScript.steps, c.steps);
  // Whenever save is reached, the saved flag must be exactly 1, so a loaded 2 is stored back as 1
  // and a fresh yes is stored as 1.
  if (!gScript.steps.empty() && gScript.steps.back() == "save") {
    EXPECT_EQ(gScript.saved.acceptconditions, 1);
  }
}

// Load always comes first, and the disclaimer only follows when the loaded flag is 0. A refusal
// ends the run at once, with no save. A failed window replaces loop with cannot create, yet the
// settings are still saved.
INSTANTIATE_TEST_SUITE_P(
    States, RunProgramTest,
    testing::Values(
        StartupCase{"AcceptedBefore", 1, false, true, {"load", "init", "create", "loop", "save"}},
        StartupCase{"AcceptedWithAnyNonZeroFlag",
                    2,
                    false,
                    true,
                    {"load", "init", "create", "loop", "save"}},
        StartupCase{"Yes", 0, true, true, {"load", "disclaimer", "init", "create", "loop", "save"}},
        StartupCase{"No", 0, false, true, {"load", "disclaimer"}},
        StartupCase{"NoWindow",
                    0,
                    true,
                    false,
                    {"load", "disclaimer", "init", "create", "cannot create", "save"}},
        StartupCase{"NoWindowAcceptedBefore",
                    1,
                    true,
                    false,
                    {"load", "init", "create", "cannot create", "save"}}),
    [](const testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

// Load must get the defaults and not the caller's bytes: empty find, replace and path, mask "*.*",
// and every flag 0.
TEST(RunProgram, LoadSeesTheDefaults) {
  gScript = Script{};
  Settings settings;
  std::memset(&settings, 'x', sizeof settings);
  RunProgram(settings, kRecordingShell);
  const Settings& seen = gScript.seenByLoad;
  EXPECT_STREQ(seen.find, "");
  EXPECT_STREQ(seen.replace, "");
  EXPECT_STREQ(seen.path, "");
  EXPECT_STREQ(seen.mask, "*.*");
  EXPECT_EQ(seen.subdir, 0);
  EXPECT_EQ(seen.casesensitive, 0);
  EXPECT_EQ(seen.acceptconditions, 0);
}

TEST(RunProgram, SavesWhatTheWindowLeftInSettings) {
  gScript = Script{};
  Settings settings;
  // The default script answers accepted-no, yes and window created, so the run goes through create
  // and then save.
  RunProgram(settings, kRecordingShell);
  EXPECT_STREQ(gScript.saved.find, "from the window");
  EXPECT_STREQ(gScript.saved.mask, "*.*");
}

}  // namespace
