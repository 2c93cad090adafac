// Backslash escapes for blocks typed on the command line (-e).
#pragma once

#include <string>
#include <string_view>

// Decodes \n \r \t \\ and \xHH (two hex digits, any byte, NUL included) of
// text into decoded. Returns an empty string on success, else what is wrong;
// decoded is then unspecified.
std::string DecodeEscapes(std::string_view text, std::string& decoded);
