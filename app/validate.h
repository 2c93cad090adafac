// The Start command's check of the user's inputs, without any window call.
#pragma once

#include "common/types.h"

// Control ids of the main window, shared by every front end.
inline constexpr int IDC_FIND = 10;
inline constexpr int IDC_REPLACE = 11;
inline constexpr int IDC_PATH = 12;
inline constexpr int IDC_MASK = 13;
inline constexpr int IDC_CASESENSITIVE = 20;
inline constexpr int IDC_SUBDIR = 21;
inline constexpr int IDC_REGEX = 22;  // the Linux desktop program's alone
inline constexpr int IDC_BROWSE = 30;
inline constexpr int IDC_NOTICE = 101;

struct ValidationResult {
  bool ok;              // every required input is present
  const char* message;  // otherwise: the message to show
  int focusControl;     // and the control that gets the focus
};

// Tests find, path and mask in this order; the first empty one decides.
// A text of blanks is present; replace may be empty.
ValidationResult ValidateInputs(const Settings& settings);
