// Running the real vornalt-cli.exe beside a Windows test: a fresh folder,
// file bytes, and a run with its exit code and output in files. Paths are
// UTF-16 and taken in the "\\?\" form, so that names in any script and
// paths past 260 characters can be made and removed.
#pragma once

#include <string>

// The path in the "\\?\" form for the wide calls (path is absolute).
std::wstring Long(const std::wstring& path);

// The folder of the test, where vornalt-cli.exe and vornalt.exe are built,
// ending in a backslash.
std::wstring ProgramFolder();

std::string ReadAll(const std::wstring& path);
void WriteAll(const std::wstring& path, const std::string& bytes);
bool MakeFolder(const std::wstring& path);

// A fresh folder under the temporary folder, removed with everything in it.
struct TempFolder {
  std::wstring path;  // without a backslash at its end
  TempFolder();
  ~TempFolder();
};

struct CliExeRun {
  int exitCode;  // -1 when the program could not be run
  std::string out;
  std::string err;
};

// Runs vornalt-cli.exe (beside the test) with the arguments, as they would
// be typed; stdout and stderr go to files in folder, stdin comes from the
// file input when one is named.
CliExeRun RunCliExe(const std::wstring& arguments, const std::wstring& folder,
                    const std::wstring& input = {});
