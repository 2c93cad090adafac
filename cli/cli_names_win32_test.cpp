// The real vornalt-cli.exe on names in any script and on paths past 260
// characters: it lists and opens them, matches '?' against one UTF-8
// character, prints names in UTF-8 and leaves the console's code page as it
// found it.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run_win32_test_support.h"
#include "fs/wide_path_win32.h"

namespace {

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

std::string Report(int found, int replacements, int changed) {
  return std::to_string(found) + " files found.\r\n" + std::to_string(replacements) +
         " replacements in " + std::to_string(changed) + " files.\r\n";
}

const std::wstring kJapanese = L"\u65E5\u672C\u8A9E.txt";  // 日本語.txt
const std::wstring kResume = L"r\u00E9sum\u00E9.txt";      // résumé.txt
const std::wstring kCafe = L"caf\u00E9.txt";               // café.txt
const std::wstring kFolder = L"donn\u00E9es";              // données

struct MaskCase {
  std::wstring masks;                // as typed
  std::set<std::wstring> processed;  // relative to the folder
};

TEST(NamesWin32, UnicodeNamesAreListedMatchedOpenedAndPrintedInUtf8) {
  const MaskCase cases[] = {
      {L"", {kJapanese, kResume, kCafe, L"abc.txt", kFolder + L"\\" + kResume}},
      {L"-m ???.txt", {kJapanese, L"abc.txt"}},
      {L"-m r?sum?.txt -m ????.txt", {kResume, kCafe, kFolder + L"\\" + kResume}},
      {L"-m *.txt -x " + kFolder + L" -x ???.*", {kResume, kCafe}},
  };
  for (const MaskCase& c : cases) {
    TempFolder work;
    // The folder itself has a name in UTF-8 on the command line.
    const std::wstring root = work.path + L"\\" + kFolder;
    MakeFolder(root);
    MakeFolder(root + L"\\" + kFolder);
    for (const std::wstring& name :
         {kJapanese, kResume, kCafe, std::wstring(L"abc.txt"), kFolder + L"\\" + kResume}) {
      WriteAll(root + L"\\" + name, "foo");
    }
    const CliExeRun run =
        RunCliExe(L"-r -v -j2 " + c.masks + L" foo bar \"" + root + L"\"", work.path);
    const std::string what = Utf8FromWide(c.masks);
    EXPECT_EQ(run.exitCode, 0) << what << run.err;
    std::set<std::string> expected;
    for (const std::wstring& name : c.processed) {
      expected.insert(Utf8FromWide(root + L"\\" + name) + ": 1 replacements\r");
      EXPECT_EQ(ReadAll(root + L"\\" + name), "bar") << what << " " << Utf8FromWide(name);
    }
    const int count = static_cast<int>(c.processed.size());
    for (const std::string& line : Lines(Report(count, count, count))) expected.insert(line);
    EXPECT_EQ(Lines(run.out), expected) << what << "\n" << run.out;
  }
}

// Under the UTF-8 code page only ASCII letters fold: CAFé finds café and
// Café, not CAFÉ, and no byte of one character stands for another.
TEST(NamesWin32, IgnoringCaseFoldsAsciiLettersOnly) {
  TempFolder work;
  const std::wstring tree = work.path + L"\\tree";
  MakeFolder(tree);
  WriteAll(tree + L"\\a.txt", "caf\xC3\xA9 Caf\xC3\xA9 CAF\xC3\x89 caf\xC3\xA8");
  const CliExeRun run = RunCliExe(L"-i CAF\u00E9 x \"" + tree + L"\"", work.path);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, Report(1, 2, 1));
  EXPECT_EQ(ReadAll(tree + L"\\a.txt"), "x x CAF\xC3\x89 caf\xC3\xA8");
}

// Folders of 60 characters, nine deep: the file's path is well past 260
// characters, and its name is Japanese.
TEST(NamesWin32, FilesPastTheWindowsPathLimitAreProcessed) {
  TempFolder work;
  std::wstring folder = work.path + L"\\tree";
  MakeFolder(folder);
  const std::wstring root = folder;
  for (int level = 0; level < 9; ++level) {
    folder += L"\\" + std::wstring(59, L'a' + level) + L"\u00E9";
    ASSERT_TRUE(MakeFolder(folder)) << level;
  }
  const std::wstring deep = folder + L"\\" + kJapanese;
  ASSERT_GT(deep.size(), 560u);
  WriteAll(deep, "foo foo");
  WriteAll(root + L"\\near.txt", "foo");
  const CliExeRun run = RunCliExe(L"-r -v foo bar \"" + root + L"\"", work.path);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out), Lines(Utf8FromWide(deep) + ": 2 replacements\r\n" + Utf8FromWide(root) +
                                  "\\near.txt: 1 replacements\r\n" + Report(2, 3, 2)));
  EXPECT_EQ(ReadAll(deep), "bar bar");
  // The deep folder itself as PATH, given relative to where the program runs
  // is not possible past 260 characters; given in full it is.
  WriteAll(deep, "foo");
  const CliExeRun again = RunCliExe(L"foo bar \"" + folder + L"\"", work.path);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, Report(1, 1, 1));
  EXPECT_EQ(ReadAll(deep), "bar");
}

// Runs vornalt-cli.exe on this process's console, its output shown there.
int RunOnConsole(std::wstring arguments) {
  std::wstring command = L"\"" + ProgramFolder() + L"vornalt-cli.exe\" ";
  command += arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// What the console shows, line after line.
std::wstring Screen() {
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(console, &info);
  std::wstring screen(static_cast<size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(console, screen.data(), static_cast<DWORD>(screen.size()), {0, 0},
                              &read);
  CloseHandle(console);
  screen.resize(read);
  return screen;
}

// On a console, names show as they are: the program sets the console's
// output code page to UTF-8 while it runs, and puts the console's own back.
// Wine gives a console with code pages only on a display: the test runs on
// one of its own in cli_console_win32 (and is skipped here otherwise).
TEST(NamesWin32, OnAConsoleNamesShowAsTheyAreAndTheCodePageIsPutBack) {
  FreeConsole();
  if (!AllocConsole() || GetConsoleOutputCP() == 0) GTEST_SKIP() << "no console with code pages";
  ASSERT_TRUE(SetConsoleOutputCP(850));
  TempFolder work;
  WriteAll(work.path + L"\\" + kCafe, "foo");
  WriteAll(work.path + L"\\" + kResume, "foo");
  EXPECT_EQ(RunOnConsole(L"-v foo bar \"" + work.path + L"\""), 0);
  EXPECT_EQ(GetConsoleOutputCP(), 850u);
  const std::wstring screen = Screen();
  for (const std::wstring& name : {kCafe, kResume}) {
    EXPECT_NE(screen.find(L"\\" + name + L": 1 replacements"), std::wstring::npos)
        << Utf8FromWide(screen);
  }
  EXPECT_NE(screen.find(L"2 files found."), std::wstring::npos) << Utf8FromWide(screen);
}

// The manifest of the program at path (RT_MANIFEST, 24), read as data.
std::string ManifestOf(const std::wstring& program) {
  const HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return {};
  std::string manifest;
  if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    if (bytes != nullptr) manifest.assign(bytes, SizeofResource(module, found));
  }
  FreeLibrary(module);
  return manifest;
}

// vornalt-cli.exe alone asks for the UTF-8 code page and long paths;
// vornalt.exe keeps the ANSI code page and its 260 characters.
TEST(NamesWin32, OnlyVornaltCliAsksForUtf8AndLongPaths) {
  const std::string cli = ManifestOf(ProgramFolder() + L"vornalt-cli.exe");
  EXPECT_NE(cli.find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/"
                     "WindowsSettings\">UTF-8</activeCodePage>"),
            std::string::npos)
      << cli;
  EXPECT_NE(cli.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                     "WindowsSettings\">true</longPathAware>"),
            std::string::npos)
      << cli;
  const std::string gui = ManifestOf(ProgramFolder() + L"vornalt.exe");
  ASSERT_NE(gui.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_EQ(gui.find("activeCodePage"), std::string::npos);
  EXPECT_EQ(gui.find("longPathAware"), std::string::npos);
}

}  // namespace
