// Streamed files in the real vornalt-cli.exe under Windows: QM_STREAM_THRESHOLD
// makes a file of a few KiB "too large to hold", so the 32-bit program
// streams it: from the journal's copy (and --undo puts it back), or from a
// hidden copy beside it that is gone once the file is rewritten.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "cli/cli_run_win32_test_support.h"

namespace {

// The stream reads a MiB at a time: runs of the block around each MiB put
// occurrences across reads, and the block is at the first and last byte.
std::string Content() {
  constexpr size_t kPiece = size_t{1} << 20;
  std::string text = "Foo";
  while (text.size() < 2 * kPiece + 4096) {
    const size_t nextPiece = (text.size() / kPiece + 1) * kPiece;
    text += nextPiece - text.size() < 3000 ? "foo fOO " : "a line without the block\r\n";
  }
  return text + "FOO";
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Every occurrence, left to right, becomes replace; letters compare as the
// program compares them in its UTF-8 code page (ASCII letters only).
std::string Replaced(const std::string& text, const std::string& find, const std::string& replace,
                     bool ignoreCase) {
  const auto same = [&](size_t at) {
    for (size_t i = 0; i < find.size(); ++i) {
      const char a = text[at + i];
      const char b = find[i];
      if (ignoreCase ? Upper(a) != Upper(b) : a != b) return false;
    }
    return true;
  };
  std::string result;
  size_t at = 0;
  while (at < text.size()) {
    if (at + find.size() <= text.size() && same(at)) {
      result += replace;
      at += find.size();
    } else {
      result += text[at++];
    }
  }
  return result;
}

std::vector<std::wstring> Names(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Long(folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

struct StreamWork {
  TempFolder work;
  std::wstring tree = work.path + L"\\tree";
  StreamWork() {
    SetEnvironmentVariableW(L"LOCALAPPDATA", work.path.c_str());
    SetEnvironmentVariableW(L"QM_STREAM_THRESHOLD", L"4096");
    MakeFolder(tree);
  }
  ~StreamWork() { SetEnvironmentVariableW(L"QM_STREAM_THRESHOLD", nullptr); }
  CliExeRun Run(const std::wstring& arguments) const { return RunCliExe(arguments, work.path); }
  std::wstring File() const { return tree + L"\\big.txt"; }
};

TEST(StreamWin32, AStreamedJobIsExactAndTakenBackWhole) {
  StreamWork job;
  const std::string content = Content();
  WriteAll(job.File(), content);
  const CliExeRun run = job.Run(L"-i foo Quillmend \"" + job.tree + L"\"");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string expected = Replaced(content, "foo", "Quillmend", true);
  EXPECT_TRUE(ReadAll(job.File()) == expected);
  EXPECT_EQ(Names(job.tree), std::vector<std::wstring>{L"big.txt"});
  const CliExeRun undo = job.Run(L"--undo");
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_TRUE(ReadAll(job.File()) == content);
}

TEST(StreamWin32, WithoutJournalTheHiddenCopyIsGoneOnceTheFileIsRewritten) {
  StreamWork job;
  const std::string content = Content();
  WriteAll(job.File(), content);
  const CliExeRun run = job.Run(L"--no-journal FOO f \"" + job.tree + L"\"");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadAll(job.File()) == Replaced(content, "FOO", "f", false));
  EXPECT_EQ(Names(job.tree), std::vector<std::wstring>{L"big.txt"});
}

}  // namespace
