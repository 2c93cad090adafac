// Symbolic links for the Windows tests, made the only way Wine makes them:
// by the Unix `ln -s`, which a Wine process can start. Wine then lists a
// link to a folder as a reparse point.
#pragma once

#include <windows.h>

#include <string>

// Runs `ln -s target name` in folder (a Windows path); false when the link
// did not appear within ten seconds (not under Wine, or ln failed). Wine
// gives no handle to wait on for a Unix process, so the link is polled for.
inline bool MakeUnixLink(const std::string& folder, const std::string& target,
                         const std::string& name) {
  std::string command = "ln -s " + target + " " + name;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA("Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    return false;
  }
  for (HANDLE handle : {process.hThread, process.hProcess}) {
    if (handle != nullptr) CloseHandle(handle);
  }
  const std::string link = folder + "\\" + name;
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount64() > deadline) return false;
    Sleep(10);
  }
  return true;
}
