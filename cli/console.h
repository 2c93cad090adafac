// What the front end asks of the platform: whether stderr is a terminal and
// what a path names. One implementation per platform.
#pragma once

#include <cstdint>

bool StderrIsTerminal();
bool StdoutIsTerminal();

// Bytes written to stdout reach it unchanged (Windows would turn LF into
// CR LF), as a patch must.
void SetStdoutBinary();
// Bytes read from stdin arrive unchanged (Windows would drop the CR of CR LF
// and stop at Ctrl-Z).
void SetStdinBinary();

enum class PathKind : uint8_t { Missing, Folder, Other };

PathKind ProbePath(const char* path);
