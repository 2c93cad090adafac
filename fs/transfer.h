// The opening shared by FileRead and FileWrite on every platform.
#pragma once

#include <cstdint>

#include "fs/file_access.h"

// The mode check comes first, and a refused transfer keeps count as it was;
// a transfer of 0 bytes succeeds without a platform call. True when the one
// platform call of the transfer is still to be made.
inline bool BeginTransfer(FileRecord& record, bool permitted, uint32_t size) {
  if (!permitted) {
    record.status = kModeViolation;
    return false;
  }
  record.status = 0;
  record.count = 0;
  return size != 0;
}
