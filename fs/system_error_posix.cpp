#include <cerrno>
#include <cstring>

#include "fs/system_error.h"

std::string DescribeSystemError(SystemError error) {
  char buffer[256];
  // The GNU strerror_r may return a static text instead of filling buffer.
  return strerror_r(static_cast<int>(error), buffer, sizeof buffer);
}

SystemError EndOfFileError() {
  return EIO;
}
