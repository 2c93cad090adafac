// The entry of vornalt.exe: starts the runtime, then runs the start-up order
// of app/startup.h with the Win32 disclaimer box, dialog and message loop,
// all inside the entry's guard.
#include <windows.h>
// commctrl.h relies on the types of windows.h.
#include <commctrl.h>

#include "app/main_dialog_win32.h"
#include "app/startup.h"
#include "engine/block_matcher.h"
#include "resources/resource_ids.h"
#include "runtime/exit_program_win32.h"
#include "runtime/fatal_guard_win32.h"
#include "settings/settings_store.h"

namespace {

constexpr UINT kErrorMode =
    SEM_FAILCRITICALERRORS | SEM_NOALIGNMENTFAULTEXCEPT | SEM_NOOPENFILEERRORBOX;
constexpr int kDisclaimerCapacity = 1024;

HINSTANCE gProgramInstance;
Settings gSettings;
HWND gMainDialog;

void StartRuntime() {
  gProgramInstance = GetModuleHandleA(nullptr);
  SetErrorMode(kErrorMode);
  BuildUpperTable();
}

bool ConfirmDisclaimer() {
  char disclaimer[kDisclaimerCapacity];
  LoadStringA(gProgramInstance, IDS_DISCLAIMER, disclaimer, kDisclaimerCapacity);
  return MessageBoxA(nullptr, disclaimer, kProgramTitle, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void InitControls() {
  InitCommonControls();
}

bool CreateMainWindow(Settings& settings) {
  gMainDialog = CreateMainDialog(gProgramInstance, settings);
  if (gMainDialog == nullptr) return false;
  ShowWindow(gMainDialog, SW_SHOW);
  return true;
}

void ReportCannotCreateWindow() {
  MessageBoxA(nullptr, "Cannot create window", kProgramTitle, MB_OK | MB_ICONINFORMATION);
}

// The dialog's handle stays the one offered to IsDialogMessageA after the
// dialog is destroyed, until the quit message arrives. GetMessageA answers
// -1 on failure; that ends the loop too rather than spinning on it.
void RunMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(gMainDialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

void Load(Settings& settings) {
  LoadSettings(settings);
}
void Save(const Settings& settings) {
  SaveSettings(settings);
}

constexpr StartupShell kShell{Load,
                              ConfirmDisclaimer,
                              InitControls,
                              CreateMainWindow,
                              ReportCannotCreateWindow,
                              RunMessageLoop,
                              Save};

intptr_t EntryWork(void*) {
  StartRuntime();
  return RunProgram(gSettings, kShell);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ExitProgram(static_cast<int>(RunGuarded(EntryWork, nullptr)));
}
