// UTF-8 as names and texts on Linux (and in vornalt-cli.exe) hold it.
#pragma once

#include <cstddef>
#include <string_view>

// The length (1 to 4) of the valid UTF-8 character that starts text, or 0
// when text is empty or starts with no valid character: a stray continuation
// byte, an overlong form, a surrogate, a code point past U+10FFFF, or a
// sequence cut short.
size_t Utf8CharLength(std::string_view text);
