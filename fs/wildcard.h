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
// Names longer than 255 characters, which no directory holds, never match.
#pragma once

#include <string_view>

bool WildcardMatch(std::string_view pattern, std::string_view name);
