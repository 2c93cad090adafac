// The real vornalt-cli.exe's preview, with stdout going to a file: the patch
// arrives byte for byte (no CR put before each LF), and nothing is written.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.rfind('\\') + 1);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder under the temporary folder, removed afterwards.
struct TempFolder {
  std::string path;
  TempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    path = std::string(base) + "qm-preview-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path.c_str(), nullptr);
  }
  ~TempFolder() {
    for (const char* name : {"\\tree\\a.txt", "\\out.diff", "\\err.txt"}) {
      DeleteFileA((path + name).c_str());
    }
    RemoveDirectoryA((path + "\\tree").c_str());
    RemoveDirectoryA(path.c_str());
  }
};

HANDLE InheritableFile(const std::string& path) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The exit code, or -1 when the program could not be run.
int RunCli(const std::string& arguments, const std::string& out, const std::string& err) {
  std::string command = "\"";
  command.append(ProgramFolder()).append("vornalt-cli.exe\" ").append(arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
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

TEST(PreviewWin32, ThePatchReachesAFileByteForByte) {
  TempFolder work;
  CreateDirectoryA((work.path + "\\tree").c_str(), nullptr);
  WriteAll(work.path + "\\tree\\a.txt", "x\nfoo\r\nlast");
  const int code = RunCli("-p foo bar \"" + work.path + "\\tree\"", work.path + "\\out.diff",
                          work.path + "\\err.txt");
  EXPECT_EQ(code, 0) << ReadAll(work.path + "\\err.txt");
  EXPECT_EQ(ReadAll(work.path + "\\out.diff"),
            "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1,3 +1,3 @@\n x\n-foo\r\n"
            "+bar\r\n last\n\\ No newline at end of file\n");
  EXPECT_EQ(ReadAll(work.path + "\\err.txt"), "1 files found.\r\n1 replacements in 1 files.\r\n");
  EXPECT_EQ(ReadAll(work.path + "\\tree\\a.txt"), "x\nfoo\r\nlast");
}

}  // namespace
