/*
 * Closes any handle already held, on destruction and before adopting another.
 */
#include "fs/native_file.h"

NativeFile::~NativeFile() {
  Close();
}

void NativeFile::Adopt(FileHandle handle) {
  Close();
  handle_ = handle;
}
