// What the front end asks of the platform: whether stderr is a terminal,
// what a path names, and how the console shows text. One implementation per
// platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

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

// Writes text (UTF-8) to stream. On a Windows console it goes to the console
// as UTF-16, so that every name shows as it is whatever the C library would
// do with its bytes (Wine's hands a console one byte at a time); anywhere
// else the bytes go as they are.
void WriteText(std::FILE* stream, std::string_view text);

// printf's formatting, then WriteText.
void PrintText(std::FILE* stream, const char* format, ...);

// While one lives, the console shows the program's output (UTF-8) as UTF-8:
// on Windows its output code page is set to UTF-8 and put back afterwards;
// POSIX terminals take the bytes as they are.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  unsigned previous_ = 0;  // the code page to put back; 0: none
};
