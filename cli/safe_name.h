// File names as the command line prints them. A name comes from the disk and
// may hold any bytes; printed raw, an escape sequence or a stray control
// character in it could drive the terminal.
#pragma once

#include <string>
#include <string_view>

// Valid UTF-8 without control characters comes back as it is. Otherwise the
// whole name comes back in double quotes with C-style escapes: \a \b \t \n \v
// \f \r, \\ and \", and \xHH for every other offending byte (both bytes of a
// C1 control); valid characters inside stay as they are.
std::string SafeName(std::string_view bytes);
