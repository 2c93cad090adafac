// The program's outermost control flow, in its fixed order, over a small
// interface that each front end (Win32 dialog, Qt window) implements.
#pragma once

#include "common/types.h"

struct StartupShell {
  void (*loadSettings)(Settings& settings);
  // Shows the disclaimer; true only when the user answered Yes.
  bool (*confirmDisclaimer)();
  void (*initCommonControls)();
  // Creates the main window over settings; false when it could not be made.
  bool (*createMainWindow)(Settings& settings);
  void (*reportCannotCreateWindow)();
  // Runs until the main window's destruction ends the loop.
  void (*runMessageLoop)();
  void (*saveSettings)(const Settings& settings);
};

// Gives settings their defaults.
void SetDefaultSettings(Settings& settings);

// Runs the program after the runtime has started: defaults, load, disclaimer
// (asked only while acceptconditions is 0), main window and its loop, save.
// A declined disclaimer skips everything from the common controls on, the save
// included. Returns the exit code: 0 on every ordinary path.
int RunProgram(Settings& settings, const StartupShell& shell);
