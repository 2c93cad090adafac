// The main dialog of the Windows program: shows Settings, runs jobs from the
// Start command, picks a folder with Browse, and posts the quit message when
// it is destroyed.
#pragma once

#include <windows.h>

#include "common/types.h"

// The caption of every message box of the application shell.
inline constexpr const char* kProgramTitle = "Quillmend";

// Creates the modeless main dialog from IDD_MAIN, with no owner. The dialog
// shows settings and updates them in place until it is destroyed. Null when
// the dialog could not be created.
HWND CreateMainDialog(HINSTANCE instance, Settings& settings);
