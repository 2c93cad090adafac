// Running the real vornalt-cli.exe beside a Windows test under Wine: files
// in a fresh temporary folder, and a run with its output in files.
#pragma once

#include <string>

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);

// A fresh folder under the temporary folder, removed with everything in it.
struct TempFolder {
  std::string path;
  TempFolder();
  ~TempFolder();
};

// Runs vornalt-cli.exe with arguments (a command line's text), stdout and
// stderr going to the files out and err. The exit code, or -1 when the
// program could not be run.
int RunCli(const std::string& arguments, const std::string& out, const std::string& err);
// The same with standard input read from the file in.
int RunCliWithInput(const std::string& arguments, const std::string& in, const std::string& out,
                    const std::string& err);
