/*
 * Returns the first empty field among find, path and mask, with its message and control id, or ok.
 */
#include "app/validate.h"

ValidationResult ValidateInputs(const Settings& settings) {
  if (settings.find[0] == '\0') return {false, "Enter find string.", IDC_FIND};
  if (settings.path[0] == '\0') return {false, "Enter or browse for path.", IDC_PATH};
  if (settings.mask[0] == '\0') return {false, "Enter file mask, e.g. *.txt.", IDC_MASK};
  return {true, nullptr, 0};
}
