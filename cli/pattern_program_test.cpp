// The real vornalt-cli with patterns, file lists and the stdin filter: bad
// usage found before any file is touched, a regex job's preview and undo,
// the files of a real git ls-files -z, and binary bytes through a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_run_test_support.h"

namespace {

using namespace std::string_literals;

// Replaces each '@' with root and resumes the search just past the inserted root, so an '@' inside
// root itself is not replaced again; "@/none" with root "/tmp/t" becomes "/tmp/t/none".
std::string Expand(std::string text, const std::string& root) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + root.size())) {
    text.replace(at, 1, root);
  }
  return text;
}

// One bad command line; errContains must appear in stderr once its own '@'s are replaced too,
// since several messages quote the expanded path.
struct UsageCase {
  std::vector<std::string> args;  // "@" stands for the tree's root
  std::string errContains;
};

// Each case holds one fault the program must report before touching any file: clashing flags, a
// REPLACE naming a group FIND lacks ("(a)" has one group, so $2 fails), an invalid FIND, options
// that need -E or --files-from, an unreadable list, a PATH given on top of --files-from, and
// --preview on the stdin filter.
const UsageCase kUsageCases[] = {
    {{"-E", "-e", "x", "y", "@"}, "-e and -E exclude each other"},
    {{"-E", "-F", "x", "y", "@"}, "-E and -F exclude each other"},
    {{"-E", "(a)", "$2", "@"}, "REPLACE: there is no group 2 (the pattern has 1)"},
    {{"-E", "(?<word>a)", "${wort}", "@"}, "REPLACE: there is no group named 'wort'"},
    {{"-E", "a", "\\q", "@"}, "REPLACE: unknown escape \\q"},
    {{"-E", "(", "x", "@"}, "FIND: missing closing parenthesis at offset 1"},
    {{"-s", "x", "y", "@"}, "apply to patterns: add -E"},
    {{"--bytes", "x", "y", "@"}, "apply to patterns: add -E"},
    {{"-E", "--regex-limit", "0", "x", "y", "@"}, "invalid --regex-limit '0'"},
    {{"-0", "x", "y", "@"}, "-0 goes with --files-from"},
    {{"--files-from", "@/none", "x", "y"}, "--files-from '@/none': No such file or directory"},
    {{"--files-from", "@/list", "x", "y", "@"}, "too many arguments, starting at '@'"},
    {{"-p", "x", "y", "-"}, "it takes no --preview"},
};

TEST(PatternUsage, BadUsageIsNamedAndTouchesNothing) {
  for (const UsageCase& c : kUsageCases) {
    // A fresh tree for each case, so no case sees what another left behind.
    TempDir tree;
    // The file holds text that the FINDs above could match, so a case that got past the usage
    // checks would show up as a change.
    WriteBytes(tree.root / "a.txt", "a x (a)\n");
    // This is the file that the --files-from cases name as "@/list".
    WriteBytes(tree.root / "list", "a.txt\n");
    AgeFiles(tree.root);
    const auto before = Snapshot(tree.root);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(Expand(arg, tree.root.string()));
    const CliRun run = RunCli(args);
    // Exit 2 is bad usage; the expected message is streamed with each failure so the failing case
    // can be told apart.
    EXPECT_EQ(run.exitCode, 2) << c.errContains;
    EXPECT_NE(run.err.find(Expand(c.errContains, tree.root.string())), std::string::npos)
        << run.err;
    // Comparing whole snapshots catches any write to the tree, not only a change to a.txt.
    EXPECT_EQ(Snapshot(tree.root), before) << c.errContains;
  }
}

TEST(PatternJob, CapturesAndCaseInTheTemplate) {
  TempDir tree;
  WriteBytes(tree.root / "a.txt", "v12 and v3\r\nname: ann\r\n");
  const CliRun run = RunCli({"-E", "v(\\d+)|name: (\\w+)$", "${1}abc\\u$2", tree.root.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // One file found, three replacements (v12, v3 and the name line), one file changed.
  EXPECT_EQ(run.out, Report(1, 3, 1));
  // Group 1 takes no part in the second alternative's match.
  EXPECT_EQ(ReadBytes(tree.root / "a.txt"), "12abc and 3abc\r\nabcAnn\r\n");
}

TEST(PatternJob, AFileTooCostlyIsNamedLeftAloneAndTheJobGoesOn) {
  TempDir tree;
  const std::string costly = std::string(40000, 'a') + "!\n";
  WriteBytes(tree.root / "costly.txt", costly);
  WriteBytes(tree.root / "fine.txt", "aaa\n");
  AgeFiles(tree.root);
  const auto before = Snapshot(tree.root);
  const CliRun run = RunCli({"-E", "-j2", "(a+)+$", "X", tree.root.string()});
  EXPECT_EQ(run.exitCode, 1);
  // Two files found, one replacement, one file changed: the costly file counts as found but not as
  // changed.
  EXPECT_EQ(run.out, Report(2, 1, 1));
  EXPECT_EQ(run.err, "vornalt-cli: " + (tree.root / "costly.txt").string() +
                         ": pattern too costly for this file: match limit; left alone\n");
  // at() also fails the test if costly.txt is gone from the snapshot.
  EXPECT_EQ(Snapshot(tree.root).at("costly.txt"), before.at("costly.txt"));
  EXPECT_EQ(ReadBytes(tree.root / "fine.txt"), "X\n");
}

TEST(PatternJob, PreviewThenRunThenUndo) {
  TempDir work;
  const fs::path tree = work.root / "notes";
  WriteBytes(tree / "a.txt", "version 1.2\nversion 3.4\n");
  AgeFiles(tree);
  const auto before = Snapshot(tree);
  // Every run below gets the same journal folder, so --undo and --history see what the real run
  // recorded.
  const CliSetting journal = JournalIn(work.root / "state");
  const std::vector<std::string> job = {"-E", "version (\\d+)\\.(\\d+)", "v$1-$2", tree.string()};
  std::vector<std::string> preview = {"-p"};
  preview.insert(preview.end(), job.begin(), job.end());
  // The preview is given the journal too; the undo naming "Job 1" shows the preview recorded no
  // job of its own.
  const CliRun shown = RunCli(preview, journal);
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  // Both lines change, so the whole two-line file is one hunk with no context lines.
  EXPECT_EQ(shown.out,
            "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1,2 +1,2 @@\n"
            "-version 1.2\n-version 3.4\n+v1-2\n+v3-4\n");
  EXPECT_EQ(Snapshot(tree), before);

  const CliRun run = RunCli(job, journal);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes(tree / "a.txt"), "v1-2\nv3-4\n");
  const CliRun undo = RunCli({"--undo"}, journal);
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(undo.out, "Job 1 taken back: 1 files put back, 0 left alone.\n");
  const CliRun history = RunCli({"--history"}, journal);
  // --history quotes FIND and REPLACE as typed, after -E.
  EXPECT_NE(history.out.find("-E \"version (\\d+)\\.(\\d+)\" -> \"v$1-$2\""), std::string::npos)
      << history.out;
  EXPECT_EQ(Snapshot(tree), before);
}

// std::system returns the shell's raw wait status, so 0 means the command ran and exited 0.
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

// A repository with tracked files (one hidden, one with a space in its name,
// one in a folder) and one that is not tracked.
void MakeRepository(const fs::path& repo) {
  WriteBytes(repo / "a.txt", "old\n");
  WriteBytes(repo / "with space.txt", "old old\n");
  WriteBytes(repo / ".hidden", "old\n");
  WriteBytes(repo / "src" / "b.c", "int old;\n");
  WriteBytes(repo / "untracked.txt", "old\n");
  // Paths are single-quoted for the shell so that a root holding spaces stays one word.
  const std::string git = "git -C '" + repo.string() + "' ";
  ASSERT_EQ(Shell(git + "init -q"), 0);
  // untracked.txt is never added, so ls-files leaves it out of the list.
  ASSERT_EQ(Shell(git + "add a.txt 'with space.txt' .hidden src/b.c"), 0);
}

// git ls-files -z names the tracked files relative to the repository, NUL-separated; the list goes
// in on stdin and the run starts in repo, so the names resolve there.
TEST(FileList, TheFilesOfGitLsFilesZero) {
  TempDir work;
  const fs::path repo = work.root / "repo";
  MakeRepository(repo);
  ASSERT_EQ(
      Shell("git -C '" + repo.string() + "' ls-files -z > '" + (work.root / "list").string() + "'"),
      0);
  const std::string list = ReadBytes(work.root / "list");
  // Without a NUL in the list, -0 would not be put to the test.
  ASSERT_NE(list.find('\0'), std::string::npos);
  const CliSetting setting = JournalIn(work.root / "state");
  CliStart start{list, repo};
  const auto before = Snapshot(repo);

  const CliRun shown =
      RunCli({"--files-from", "-", "-0", "-p", "-E", "\\bold\\b", "new"}, setting, start);
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  // The preview names src/b.c with its folder, as the list gave it.
  EXPECT_NE(shown.out.find("diff --git a/src/b.c b/src/b.c\n"), std::string::npos) << shown.out;

  const CliRun run = RunCli({"--files-from", "-", "-0", "-E", "\\bold\\b", "new"}, setting, start);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Four files found and changed, five replacements, since "with space.txt" holds two.
  EXPECT_EQ(run.out, Report(4, 5, 4));
  EXPECT_EQ(ReadBytes(repo / "a.txt"), "new\n");
  EXPECT_EQ(ReadBytes(repo / "with space.txt"), "new new\n");
  EXPECT_EQ(ReadBytes(repo / ".hidden"), "new\n");
  EXPECT_EQ(ReadBytes(repo / "src" / "b.c"), "int new;\n");
  EXPECT_EQ(ReadBytes(repo / "untracked.txt"), "old\n");

  // Recorded with absolute paths: taken back from any folder.
  const CliRun undo = RunCli({"--undo"}, setting, {"", work.root});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(Snapshot(repo), before);
  const CliRun history = RunCli({"--history"}, setting);
  EXPECT_NE(history.out.find("(listed files)"), std::string::npos) << history.out;
}

// The list has a CR LF line end, an empty line, a missing name, a folder, a symbolic link and
// "./a.txt" as a second name for a.txt; the run must find and change one file, name each of the
// other entries in list order, and exit 1 for the files left alone.
TEST(FileList, NamesThatAreNoRegularFileAreNamedAndEachFileIsDoneOnce) {
  TempDir work;
  WriteBytes(work.root / "a.txt", "old\n");
  fs::create_directory(work.root / "folder");
  fs::create_symlink("a.txt", work.root / "link.txt");
  CliStart start{"a.txt\r\nmissing.txt\n\nfolder\nlink.txt\n./a.txt\n", work.root};
  const CliRun run = RunCli({"--files-from", "-", "old", "new"}, {}, start);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, Report(1, 1, 1));
  const std::string root = work.root.string() + "/";
  EXPECT_EQ(run.err, "vornalt-cli: " + root +
                         "missing.txt: No such file or directory; left alone\n" +
                         "vornalt-cli: " + root + "folder: not a regular file; left alone\n" +
                         "vornalt-cli: " + root +
                         "link.txt: a symbolic link (-L follows links); left alone\n");
  // a.txt was done once though it was listed twice.
  EXPECT_EQ(ReadBytes(work.root / "a.txt"), "new\n");

  // Restores a.txt so the second run has something to replace.
  WriteBytes(work.root / "a.txt", "old\n");
  start.input = "link.txt\na.txt\n";
  const CliRun followed = RunCli({"--files-from", "-", "-L", "old", "new"}, {}, start);
  EXPECT_EQ(followed.exitCode, 0) << followed.err;
  // With -L the link resolves to a.txt, which is listed after it; a report of one file shows the
  // two names count as one file.
  EXPECT_EQ(followed.out, Report(1, 1, 1));
}

// Every byte value, NULs, CR LF and a lone CR, and invalid UTF-8.
std::string BinaryInput() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // "v1 \r\n" fills offsets 0 to 4, "v22" 5 to 7 and the lone CR 8, and the table's NUL byte sits
  // at offset 9, so only v1 and v22 come before the first NUL.
  return "v1 \r\nv22\r" + bytes + "v333\n\xFF\xFEv4";
}

TEST(StdinFilter, BinaryInputGoesThroughByteForByte) {
  TempDir work;
  const CliSetting setting = JournalIn(work.root / "state");
  const CliStart start{BinaryInput(), {}};
  // The stdin filter writes the result to stdout and its report to stderr.
  const CliRun pattern = RunCli({"-E", "v(\\d+)", "version $1", "-"}, setting, start);
  EXPECT_EQ(pattern.exitCode, 0) << pattern.err;
  // Matching stops at the first NUL byte, as in files.
  std::string expected = start.input;
  // The later offset is replaced first so the replacement at offset 0 cannot shift it: "v22" at
  // 5..7 becomes "version 22", then "v1" at 0..1 becomes "version 1".
  expected.replace(5, 3, "version 22").replace(0, 2, "version 1");
  EXPECT_EQ(pattern.out, expected);
  // One input, two replacements, one changed.
  EXPECT_EQ(pattern.err, Report(1, 2, 1));

  // -q prints no report, so stderr stays empty.
  const CliRun literal = RunCli({"-q", "v", "w", "-"}, setting, start);
  EXPECT_EQ(literal.exitCode, 0);
  std::string replaced = start.input;
  // Offsets 0 and 5 hold the only 'v's before the NUL.
  replaced[0] = 'w';
  replaced[5] = 'w';
  EXPECT_EQ(literal.out, replaced);
  EXPECT_EQ(literal.err, "");

  // --binary searches past the NUL byte, as it does in files.
  const CliRun whole = RunCli({"-q", "--binary", "v", "w", "-"}, setting, start);
  EXPECT_EQ(whole.exitCode, 0);
  std::string everyV = start.input;
  // Every 'v' in the input becomes 'w', including the table's own 'v' byte and those of v333 and
  // v4.
  std::replace(everyV.begin(), everyV.end(), 'v', 'w');
  EXPECT_EQ(whole.out, everyV);

  // With no match the input goes through unchanged and is counted as found but not changed.
  const CliRun none = RunCli({"nothing", "x", "-"}, setting, start);
  EXPECT_EQ(none.out, start.input);
  EXPECT_EQ(none.err, Report(1, 0, 0));
  const CliRun history = RunCli({"--history"}, setting);
  // None of the stdin jobs above left a job in the journal, though each run was given one.
  EXPECT_EQ(history.out, "The journal holds no job.\n");
}

}  // namespace
