// The platform's own error codes (errno on POSIX, GetLastError on Windows)
// and their text, so that a file left alone can be named with the reason
// the system gave.
#pragma once

#include <cstdint>
#include <string>

// 0 is success.
using SystemError = uint32_t;

// The system's description of error, without a trailing line break or full
// stop: "Permission denied", "Access is denied".
std::string DescribeSystemError(SystemError error);

// The error for a file found shorter than it must be (a copy cut short):
// EIO on POSIX, ERROR_HANDLE_EOF on Windows.
SystemError EndOfFileError();
