// The Start command's check of the user's inputs, without any window call.
#pragma once

#include "common/types.h"
#include "resources/resource_ids.h"

struct ValidationResult {
  bool ok;              // every required input is present
  const char* message;  // otherwise: the message to show
  int focusControl;     // and the control that gets the focus
};

// Tests find, path and mask in this order; the first empty one decides.
// A text of blanks is present; replace may be empty.
ValidationResult ValidateInputs(const Settings& settings);
