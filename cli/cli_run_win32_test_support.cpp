/*
 * Windows helpers for running the program beside the test. Every path handed to a wide call goes
 * through Long first, so each path must be absolute. RunCliExe opens inheritable handles for
 * out.txt and err.txt in the given folder, and for the input file when one is named. It starts the
 * program with these as its standard streams, waits, reads the two files back and deletes them.
 * TempFolder makes a uniquely named folder under the temporary folder, and RemoveTree deletes it
 * depth first.
 */
#include "cli/cli_run_win32_test_support.h"

#include <windows.h>

#include <vector>

namespace {

// bInheritHandle is TRUE so that CreateProcessW, when told to inherit, hands this handle to the
// child; CREATE_ALWAYS empties any file left from before.
HANDLE InheritableFile(const std::wstring& path) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(Long(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Depth first, through the long form, so that no path is too long to go.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Long(path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Skipping . and .. keeps the walk from climbing back up or looping on the same folder.
      if (name == L"." || name == L"..") continue;
      const std::wstring inner = path + L"\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(inner);
      } else {
        DeleteFileW(Long(inner).c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // The folder is removed last, once it is empty; failures are ignored.
  RemoveDirectoryW(Long(path).c_str());
}

// With no input file the child gets this process's own standard input, which RunCliExe therefore
// does not close.
HANDLE InheritableInput(const std::wstring& path) {
  if (path.empty()) return GetStdHandle(STD_INPUT_HANDLE);
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, &security, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// 32768 wide characters holds the longest path the long form allows. The result keeps its final
// backslash; a name with no backslash gives an empty string, since npos + 1 is 0.
std::wstring ProgramFolder() {
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  const std::wstring file(path.data(), length);
  return file.substr(0, file.rfind(L'\\') + 1);
}

std::wstring Long(const std::wstring& path) {
  return L"\\\\?\\" + path;
}

std::string ReadAll(const std::wstring& path) {
  const HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A marker rather than an empty string, so a failing check shows that the file could not be
  // read.
  if (file == INVALID_HANDLE_VALUE) return "(cannot be read)";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

void WriteAll(const std::wstring& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

bool MakeFolder(const std::wstring& path) {
  return CreateDirectoryW(Long(path).c_str(), nullptr) != 0;
}

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH + 1];
  // GetTempPathW ends its result with a backslash, so the name is appended directly; the process
  // id and tick count keep parallel tests apart.
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  path = std::wstring(base, length) + L"qm-cli-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount());
  MakeFolder(path);
}

TempFolder::~TempFolder() {
  RemoveTree(path);
}

CliExeRun RunCliExe(const std::wstring& arguments, const std::wstring& folder,
                    const std::wstring& input) {
  // The program's path is quoted in case the test's folder holds spaces. CreateProcessW may write
  // into the command buffer, so it is given the string's own writable data.
  std::wstring command = L"\"" + ProgramFolder() + L"vornalt-cli.exe\" " + arguments;
  const std::wstring out = folder + L"\\out.txt";
  const std::wstring err = folder + L"\\err.txt";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableInput(input);
  startup.hStdOutput = InheritableFile(out);
  startup.hStdError = InheritableFile(err);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // This process's copies are closed once the child holds its own. The output handles must be
  // closed before ReadAll, whose FILE_SHARE_READ open fails while a write handle is still open.
  if (!input.empty()) CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!started) return {-1, "", ""};
  // Waits at most 60 seconds; a program still running after that reports STILL_ACTIVE, 259, as its
  // code.
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The outputs are read before the files are deleted.
  CliExeRun run{static_cast<int>(code), ReadAll(out), ReadAll(err)};
  DeleteFileW(Long(out).c_str());
  DeleteFileW(Long(err).c_str());
  return run;
}
