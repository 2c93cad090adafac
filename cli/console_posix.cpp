/*
 * POSIX side of the console calls: isatty answers the terminal questions, stat sorts paths, and
 * text goes out through fwrite unchanged, so the binary and UTF-8 hooks do nothing.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "cli/console.h"

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

bool StdoutIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

// POSIX streams never change the bytes.
void SetStdoutBinary() {}
void SetStdinBinary() {}

PathKind ProbePath(const char* path) {
  struct stat info;
  // stat follows symbolic links, and any failure, not just absence, reports Missing.
  if (stat(path, &info) != 0) return PathKind::Missing;
  return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

void WriteText(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}
