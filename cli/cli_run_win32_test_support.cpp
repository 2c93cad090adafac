#include "cli/cli_run_win32_test_support.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.rfind('\\') + 1);
}

HANDLE InheritableFile(const std::string& path) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::atomic<int> gFolders{0};

}  // namespace

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TempFolder::TempFolder() {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  path = base;
  path.append("qm-cli-").append(std::to_string(GetCurrentProcessId()));
  path.append("-").append(std::to_string(gFolders++));
  CreateDirectoryA(path.c_str(), nullptr);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

namespace {

HANDLE InheritableInput(const std::string& path) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, &security, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

int RunWith(const std::string& arguments, HANDLE in, const std::string& out,
            const std::string& err) {
  std::string command = "\"";
  command.append(ProgramFolder()).append("vornalt-cli.exe\" ").append(arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = InheritableFile(out);
  startup.hStdError = InheritableFile(err);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace

int RunCli(const std::string& arguments, const std::string& out, const std::string& err) {
  return RunWith(arguments, GetStdHandle(STD_INPUT_HANDLE), out, err);
}

int RunCliWithInput(const std::string& arguments, const std::string& in, const std::string& out,
                    const std::string& err) {
  const HANDLE input = InheritableInput(in);
  const int code = RunWith(arguments, input, out, err);
  CloseHandle(input);
  return code;
}
