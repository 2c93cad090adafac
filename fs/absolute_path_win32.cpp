/*
 * Asks GetFullPathNameA for the size it needs, NUL included, then fills a string of that size and
 * trims it to the length written.
 */
#include <windows.h>

#include "fs/absolute_path.h"

std::string AbsolutePath(const std::string& path) {
  const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::string absolute(needed, '\0');
  const DWORD size = GetFullPathNameA(path.c_str(), needed, absolute.data(), nullptr);
  // A size at or above needed means the buffer was too small for the second call, and that empties
  // the result just as a failure does.
  if (size == 0 || size >= needed) return {};
  absolute.resize(size);
  return absolute;
}
