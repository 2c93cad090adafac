// The record keeping that FileOpen, FileCreate, FileRead and FileWrite share
// on every platform; the backends add only the platform calls.
#pragma once

#include <cstdint>

#include "fs/file_access.h"

// Before an open: isDisk is set ahead of the platform call, so that it also
// holds after a failed open.
inline void BeginOpen(FileRecord& record, FileMode mode, bool atEnd) {
  record.count = 0;
  record.atEnd = atEnd ? 1 : 0;
  record.isDisk = 1;
  record.mode = mode;
}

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
