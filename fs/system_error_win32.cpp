/*
 * Turns a Windows error code into the system's message, trimmed of its trailing break, full stop
 * and spaces, and gives the end-of-file code.
 */
#include <windows.h>

#include "fs/system_error.h"

std::string DescribeSystemError(SystemError error) {
  char buffer[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, buffer, sizeof buffer, nullptr);
  // The system's texts end in ".\r\n".
  while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                        buffer[length - 1] == '.' || buffer[length - 1] == ' ')) {
    --length;
  }
  // FormatMessageA returns 0 when it has no text, so an unknown code reads as "error " and its
  // number.
  if (length == 0) return "error " + std::to_string(error);
  return std::string(buffer, length);
}

SystemError EndOfFileError() {
  return ERROR_HANDLE_EOF;
}
