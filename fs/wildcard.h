// Name matching with the meaning Windows gives the wildcards of a file mask,
// for platforms whose directory listing does not match names itself.
//
//  - '*' matches any run of characters, dots included, and the empty run;
//    a '*' that a '.' follows stops short of the name's last dot, so that
//    "*." does not match "a.b".
//  - '?' matches exactly one character, a dot too.
//  - A '.' followed in the pattern only by '*' also matches the end of a
//    name, so "*.*" matches every name (names without a dot too), "a.*"
//    matches "a", and "*." matches the names without a dot.
//  - Letters match regardless of case (ASCII letters; other bytes exactly).
// Names longer than 255 bytes, which no directory holds, never match.
//
// A character is one byte for WildcardMatch, as in the Windows program's ANSI
// code page; for WildcardMatchUtf8 it is one UTF-8 character, or one byte
// where the bytes are not valid UTF-8, so that "???.txt" matches a name of
// three characters in any script.
#pragma once

#include <string_view>

bool WildcardMatch(std::string_view pattern, std::string_view name);
bool WildcardMatchUtf8(std::string_view pattern, std::string_view name);
