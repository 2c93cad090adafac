// Symbolic links for the Windows tests, made the only way Wine makes them:
// by the Unix `ln -s`, which a Wine process can start. Wine then lists a
// link to a folder as a reparse point. The links go before the tree does:
// removing the tree would otherwise follow them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class UnixLinks {
 public:
  UnixLinks() = default;
  UnixLinks(const UnixLinks&) = delete;
  UnixLinks& operator=(const UnixLinks&) = delete;
  ~UnixLinks() {
    for (const Made& made : made_)
      Run(made.folder, "Z:\\bin\\rm", "rm " + made.name, made.path, false);
  }

  // Runs `ln -s target name` in folder (a Windows path); false when the link
  // did not appear (not under Wine, or ln failed).
  bool Make(const std::string& folder, const std::string& target, const std::string& name) {
    const std::string path = folder + "\\" + name;
    if (!Run(folder, "Z:\\bin\\ln", "ln -s " + target + " " + name, path, true)) return false;
    made_.push_back({folder, name, path});
    return true;
  }

 private:
  struct Made {
    std::string folder;
    std::string name;
    std::string path;
  };

  // Wine gives no handle to wait on for a Unix process, so the outcome is
  // polled for: until path exists (or no longer does), for ten seconds.
  static bool Run(const std::string& folder, const char* program, std::string command,
                  const std::string& path, bool exists) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
      return false;
    }
    for (HANDLE handle : {process.hThread, process.hProcess}) {
      if (handle != nullptr) CloseHandle(handle);
    }
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while ((GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) != exists) {
      if (GetTickCount64() > deadline) return false;
      Sleep(10);
    }
    return true;
  }

  std::vector<Made> made_;
};
