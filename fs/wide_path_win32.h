// Paths of the careful job on Windows: UTF-8 in the program, UTF-16 for the
// system's wide calls, which alone take paths past 260 characters (in the
// "\\?\" form, which the system takes as it is, without cutting it short or
// resolving "." and "..").
#pragma once

#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The full path of path (a relative one is taken from the current folder;
// "." and ".." are resolved), as UTF-8; empty when the system cannot tell.
std::string FullPathOf(const std::string& path);

// A full path in the "\\?\" form ("\\?\UNC\" for a network share), for
// the wide calls.
std::wstring LongPathForm(std::string_view fullPath);

// LongPathForm of FullPathOf.
std::wstring SystemPathOf(const std::string& path);
