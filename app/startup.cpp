/*
 * Fixes the program's start-up order once, so that each front end supplies only the steps of its
 * StartupShell.
 */
#include "app/startup.h"

#include <cstring>

#include "common/text.h"

void SetDefaultSettings(Settings& settings) {
  // Zeroing leaves acceptconditions at 0, so the disclaimer is asked unless the loaded settings
  // set it.
  std::memset(&settings, 0, sizeof settings);
  TextAssign("*.*", settings.mask);
}

int RunProgram(Settings& settings, const StartupShell& shell) {
  SetDefaultSettings(settings);
  shell.loadSettings(settings);
  if (settings.acceptconditions == 0 && !shell.confirmDisclaimer()) return 0;
  // Stored as 1 so that the settings saved at the end skip the disclaimer next time.
  settings.acceptconditions = 1;
  shell.initCommonControls();
  if (shell.createMainWindow(settings)) {
    shell.runMessageLoop();
  } else {
    shell.reportCannotCreateWindow();
  }
  shell.saveSettings(settings);
  return 0;
}
