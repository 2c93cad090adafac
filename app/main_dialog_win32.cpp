/*
 * Runs the Windows program's modeless main dialog over one global record. CreateMainDialog stores
 * the instance and the Settings, and every message goes through MainDialogProc into
 * DispatchDialogMessage under RunGuarded. WM_INITDIALOG copies Settings into the controls. OK
 * reads the controls back, validates them, runs the job and shows its report. Browse writes a
 * picked folder into Settings and the path box. WM_DESTROY frees the icon and posts the quit
 * message.
 */
#include "app/main_dialog_win32.h"

#include <ole2.h>
#include <shlobj.h>

#include <cstdint>
#include <span>

#include "app/dialog_job_win32.h"
#include "app/report.h"
#include "app/validate.h"
#include "common/text.h"
#include "resources/resource_ids.h"
#include "runtime/fatal_guard_win32.h"

namespace {

// The dialog exists once per run.
struct MainDialog {
  HINSTANCE instance;
  // This is owned by the caller, which must keep it alive while the dialog exists; the handlers
  // change it in place.
  Settings* settings;
  // It is null when loading failed, and it is destroyed at WM_DESTROY.
  HICON smallIcon;
  JobCounters counters;  // of the last job, read only by its report
};
// It is kept as a global because the dialog is created with a zero lParam, so no handler is given
// a pointer to this record.
MainDialog gDialog;

// It packs the four arguments so they can pass through the single void pointer that RunGuarded
// takes.
struct DialogMessage {
  HWND dialog;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

void ShowMessage(HWND dialog, const char* text) {
  MessageBoxA(dialog, text, kProgramTitle, MB_OK);
}

void SetCheck(HWND dialog, int id, uint8_t flag) {
  SendDlgItemMessageA(dialog, id, BM_SETCHECK, flag != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}

uint8_t ReadCheck(HWND dialog, int id) {
  // Only the low byte of the state is kept, so checked reads as 1 and unchecked as 0.
  return static_cast<uint8_t>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) & 0xFF);
}

void LimitText(HWND dialog, int id, std::span<const char> field) {
  // One byte stays free for the NUL, so a 260-byte field accepts 259 typed characters.
  SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, field.size() - 1, 0);
}

// A field that fills its buffer has no NUL: the control gets a terminated copy.
void FillText(HWND dialog, int id, std::span<const char> field) {
  // field.size() must not exceed kTextCapacity + 1, or first() would take more than the buffer
  // holds.
  char text[kTextCapacity + 1] = {};
  TextAssign(field, std::span<char>(text).first(field.size()));
  SetDlgItemTextA(dialog, id, text);
}

void ReadText(HWND dialog, int id, std::span<char> field) {
  // GetDlgItemTextA writes at most field.size() - 1 characters and a NUL, so the text it reads
  // always ends inside the field.
  GetDlgItemTextA(dialog, id, field.data(), static_cast<int>(field.size()));
}

void OnInitDialog(HWND dialog) {
  const Settings& settings = *gDialog.settings;
  // The icon is sized to the system's small-icon metrics; if it fails to load, the window keeps
  // its default icon.
  gDialog.smallIcon = static_cast<HICON>(
      LoadImageA(gDialog.instance, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  if (gDialog.smallIcon != nullptr) {
    SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gDialog.smallIcon));
  }
  SetCheck(dialog, IDC_CASESENSITIVE, settings.casesensitive);
  SetCheck(dialog, IDC_SUBDIR, settings.subdir);
  LimitText(dialog, IDC_FIND, settings.find);
  LimitText(dialog, IDC_REPLACE, settings.replace);
  LimitText(dialog, IDC_PATH, settings.path);
  LimitText(dialog, IDC_MASK, settings.mask);
  FillText(dialog, IDC_FIND, settings.find);
  FillText(dialog, IDC_REPLACE, settings.replace);
  FillText(dialog, IDC_PATH, settings.path);
  FillText(dialog, IDC_MASK, settings.mask);
}

void ReadControls(HWND dialog, Settings& settings) {
  ReadText(dialog, IDC_FIND, settings.find);
  ReadText(dialog, IDC_REPLACE, settings.replace);
  ReadText(dialog, IDC_PATH, settings.path);
  ReadText(dialog, IDC_MASK, settings.mask);
  settings.casesensitive = ReadCheck(dialog, IDC_CASESENSITIVE);
  settings.subdir = ReadCheck(dialog, IDC_SUBDIR);
}

void OnStart(HWND dialog) {
  Settings& settings = *gDialog.settings;
  // The controls are copied into Settings before validation, so Settings holds what was typed even
  // when the check fails.
  ReadControls(dialog, settings);
  const ValidationResult check = ValidateInputs(settings);
  if (!check.ok) {
    ShowMessage(dialog, check.message);
    SetFocus(GetDlgItem(dialog, check.focusControl));
    return;
  }
  // RunDialogJob returns only when the job is done, so the wait cursor covers the whole run.
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  RunDialogJob(settings, gDialog.counters);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  char report[kReportCapacity];
  FormatReport(gDialog.counters, report, "\r");
  ShowMessage(dialog, report);
}

void FreeItemList(LPITEMIDLIST items) {
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator))) {
    allocator->Free(items);
    allocator->Release();
  }
}

// The picker writes its display-name buffer back even on a cancel (Wine
// does, with whatever the buffer held), so it gets a scratch buffer and the
// path field is written only when a folder was chosen.
void OnBrowse(HWND dialog) {
  // OleInitialize is paired with the OleUninitialize below. BIF_RETURNONLYFSDIRS accepts only file
  // system folders.
  OleInitialize(nullptr);
  char displayName[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = dialog;
  info.pszDisplayName = displayName;
  info.lpszTitle = "Select a folder:";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  bool pathChanged = false;
  if (chosen != nullptr) {
    char folder[MAX_PATH] = {};
    // This fails for an item that has no file system path, and Settings is then left as it was.
    if (SHGetPathFromIDListA(chosen, folder)) {
      TextAssign(folder, gDialog.settings->path);
      pathChanged = true;
    }
    FreeItemList(chosen);
  }
  OleUninitialize();
  if (pathChanged) FillText(dialog, IDC_PATH, gDialog.settings->path);
}

void OnDestroy() {
  if (gDialog.smallIcon != nullptr) DestroyIcon(gDialog.smallIcon);
  gDialog.smallIcon = nullptr;
  // This ends the program's message loop with exit code 0.
  PostQuitMessage(0);
}

void OnCommand(HWND dialog, WORD command) {
  switch (command) {
    case IDC_BROWSE:
      OnBrowse(dialog);
      break;
    case IDOK:
      OnStart(dialog);
      break;
    case IDCANCEL:
      // A modeless dialog is closed with DestroyWindow, which sends WM_DESTROY and so leads to the
      // quit message.
      DestroyWindow(dialog);
      break;
    default:
      break;
  }
}

intptr_t DispatchDialogMessage(void* context) {
  const DialogMessage& m = *static_cast<const DialogMessage*>(context);
  switch (m.message) {
    case WM_INITDIALOG:
      OnInitDialog(m.dialog);
      // TRUE lets the dialog manager give the first control the focus.
      return 1;
    case WM_DESTROY:
      OnDestroy();
      return 1;
    case WM_COMMAND:
      OnCommand(m.dialog, LOWORD(m.wParam));
      return 1;
    default:
      // Returning 0 leaves every other message to the dialog manager's default handling.
      return 0;
  }
}

// Each message is handled inside the guard: an error that no code handles
// ends in the fatal error report, not in the dialog manager.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogMessage call{dialog, message, wParam, lParam};
  return RunGuarded(DispatchDialogMessage, &call);
}

}  // namespace

HWND CreateMainDialog(HINSTANCE instance, Settings& settings) {
  // CreateDialogParamA sends WM_INITDIALOG before it returns, so both fields must be set first.
  gDialog.instance = instance;
  gDialog.settings = &settings;
  return CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
}
