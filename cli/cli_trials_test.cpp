// The trials of a hostile or unlucky user, each on a small real tree with the
// real program: links, hard links, parallel jobs, other programs writing the
// file being rewritten, signals, a full disk, unreadable folders and names
// that could drive a terminal. Each checks bytes, counts and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/cli_run_test_support.h"
#include "cli/trial_test_support.h"
#include "common/types.h"
#include "engine/replace_reference_test_support.h"

namespace {

using namespace std::string_literals;

// --- Links --------------------------------------------------------------------

// The tree: a/x.txt and b/y.txt hold "foo"; the links below are added to it.
struct LinkCase {
  const char* what;
  // Each link is made at the name below the tree's root and points at the target exactly as
  // written, so "../b" is read from the link's own folder.
  std::vector<std::pair<std::string, std::string>> links;  // link name, target
  bool follow;
  std::string report;
};

// Every case expects the same totals: x.txt and y.txt each found once and changed once. A followed
// loop back to .. or ., a file link beside its target, and a dangling link must neither add a file
// nor fail the run.
const LinkCase kLinkCases[] = {
    {"folder link to a sibling", {{"a/tob", "../b"}}, false, Report(2, 2, 2)},
    {"folder link to a sibling, followed", {{"a/tob", "../b"}}, true, Report(2, 2, 2)},
    {"link to ..", {{"a/up", ".."}}, false, Report(2, 2, 2)},
    {"links to .. and ., followed", {{"a/up", ".."}, {"b/self", "."}}, true, Report(2, 2, 2)},
    {"file link", {{"a/link.txt", "../b/y.txt"}}, false, Report(2, 2, 2)},
    {"file link, followed", {{"a/link.txt", "../b/y.txt"}}, true, Report(2, 2, 2)},
    {"dangling link", {{"a/gone.txt", "nowhere"}}, true, Report(2, 2, 2)},
};

// Each case runs with one job and with eight, each time on a fresh tree, since a run rewrites both
// files.
TEST(Links, EveryFileOnceWhateverTheLinks) {
  for (const LinkCase& c : kLinkCases) {
    for (const char* jobs : {"-j1", "-j8"}) {
      TempDir tree;
      WriteBytes(tree.root / "a" / "x.txt", "foo\n");
      WriteBytes(tree.root / "b" / "y.txt", "foo\n");
      for (const auto& [name, target] : c.links) fs::create_symlink(target, tree.root / name);
      std::vector<std::string> args{"-r", jobs, "foo", "foobar", tree.root.string()};
      if (c.follow) args.insert(args.begin(), "-L");
      const CliRun run = RunCli(args);
      EXPECT_EQ(run.exitCode, 0) << c.what << run.err;
      EXPECT_EQ(run.out, c.report) << c.what << " " << jobs;
      EXPECT_EQ(ReadBytes(tree.root / "a" / "x.txt"), "foobar\n") << c.what << " " << jobs;
      EXPECT_EQ(ReadBytes(tree.root / "b" / "y.txt"), "foobar\n") << c.what << " " << jobs;
    }
  }
}

TEST(Links, ALinkOutOfTheTreeIsNotFollowedUnlessAsked) {
  TempDir work;
  WriteBytes(work.root / "outside" / "secret.txt", "foo\n");
  WriteBytes(work.root / "tree" / "in.txt", "foo\n");
  // Absolute links, a file link and a folder link, both leading out of the tree to the same
  // secret.txt.
  fs::create_symlink(work.root / "outside" / "secret.txt", work.root / "tree" / "bashrc.txt");
  fs::create_symlink(work.root / "outside", work.root / "tree" / "out");
  const CliRun run = RunCli({"-r", "foo", "bar", (work.root / "tree").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Without -L only in.txt is found; neither link is taken, so secret.txt keeps its text.
  EXPECT_EQ(run.out, Report(1, 1, 1));
  EXPECT_EQ(ReadBytes(work.root / "outside" / "secret.txt"), "foo\n");
  // secret.txt, reached through two links, is found only once; together with in.txt that makes 2
  // files.
  const CliRun followed = RunCli({"-r", "-L", "foo", "bar", (work.root / "tree").string()});
  // in.txt holds no "foo" any more; the link's target is searched through it.
  EXPECT_EQ(followed.out, Report(2, 1, 1));
  EXPECT_EQ(ReadBytes(work.root / "outside" / "secret.txt"), "bar\n");
}

// Only PATH is a link, and no -L is given; the link is still followed to reach real.
TEST(Links, ThePathItselfMayBeALink) {
  TempDir work;
  WriteBytes(work.root / "real" / "in.txt", "foo\n");
  fs::create_directory_symlink(work.root / "real", work.root / "alias");
  const CliRun run = RunCli({"foo", "bar", (work.root / "alias").string()});
  EXPECT_EQ(run.out, Report(1, 1, 1));
  EXPECT_EQ(ReadBytes(work.root / "real" / "in.txt"), "bar\n");
}

// Seven names for one file. It must be found once and rewritten once whatever the job count; ten
// rounds give any race between jobs on the same file a chance to show.
TEST(Links, HardLinksMakeOneFileWithAnyNumberOfJobs) {
  for (int round = 0; round < 10; ++round) {
    for (const char* jobs : {"-j1", "-j8"}) {
      TempDir tree;
      std::string content;
      // One foo per line, so the expected count is 2000.
      for (int line = 0; line < 2000; ++line) content += "foo line " + std::to_string(line) + "\n";
      WriteBytes(tree.root / "one.txt", content);
      for (int i = 0; i < 6; ++i) {
        fs::create_hard_link(tree.root / "one.txt",
                             tree.root / ("name" + std::to_string(i) + ".txt"));
      }
      const CliRun run = RunCli({jobs, "foo", "foobar", tree.root.string()});
      uint32_t count = 0;
      const std::string expected = ReferenceReplace(content, "foo", "foobar", count);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      ASSERT_EQ(run.out, Report(1, count, 1)) << jobs;
      // All the names share one set of bytes, so reading any one of them checks the file.
      ASSERT_EQ(ReadBytes(tree.root / "name3.txt"), expected) << jobs;
    }
  }
}

// --- Other programs, signals and failing calls, through the test shim -------

// Runs the program with the fault shim preloaded; fault is QM_FAULT_KIND.
CliRun RunWithShim(const std::vector<std::string>& args, int at, const std::string& fault,
                   const std::string& countFile = "", const fs::path& under = {}) {
  return RunCli(args, WithShim({at, fault, countFile, under}));
}

// 5000 lines, each with one foobar, so a whole rewrite makes exactly 5000 replacements.
const std::string kLines = [] {
  std::string text;
  for (int line = 0; line < 5000; ++line) text += "foobar " + std::to_string(line) + "\n";
  return text;
}();

TEST(OtherPrograms, AnAppendDuringTheRewriteIsKeptAndTheFileNamed) {
  TempDir tree;
  const fs::path file = tree.root / "a.txt";
  WriteBytes(file, kLines);
  // At call 1 the fault runs a shell command that appends a line to the file being rewritten.
  const CliRun run =
      RunWithShim({"foobar", "f", tree.root.string()}, 1,
                  "RUN:printf 'appended\\n' >> '" + file.string() + "'", "", tree.root);
  // The run ends with 1 and counts nothing for the file, and the appended line survives after the
  // original bytes.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, Report(1, 0, 0));
  EXPECT_NE(run.err.find(file.string() + ": changed by another program while it was rewritten"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadBytes(file), kLines + "appended\n");
}

TEST(OtherPrograms, ATruncationDuringTheRewriteLeavesTheOriginal) {
  TempDir tree;
  const fs::path file = tree.root / "a.txt";
  WriteBytes(file, kLines);
  // ':' is the shell's null command, so the redirection alone empties the file.
  const CliRun run = RunWithShim({"foobar", "f", tree.root.string()}, 1,
                                 "RUN:: > '" + file.string() + "'", "", tree.root);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, Report(1, 0, 0));
  // The expected bytes are the original 5000 lines, not the empty file the command left behind.
  EXPECT_EQ(ReadBytes(file), kLines);
}

struct SignalCase {
  int signal;
  int exitCode;
};

TEST(Signals, TheFileBeingWrittenIsFinishedAndNoOtherStarted) {
  // Exit codes are 128 plus the signal number: SIGHUP 1 gives 129, SIGINT 2 gives 130, SIGTERM 15
  // gives 143.
  for (const SignalCase c : {SignalCase{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
    TempDir tree;
    WriteBytes(tree.root / "a.txt", kLines);
    WriteBytes(tree.root / "b.txt", kLines);
    const CliRun run = RunWithShim({"-j1", "foobar", "f", tree.root.string()}, 1,
                                   "SIGNAL:" + std::to_string(c.signal));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // With one job, the report counts the file being rewritten whole, with 5000 replacements, and
    // nothing of the other.
    EXPECT_EQ(run.out, Report(1, 5000, 1)) << c.signal;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    const std::string a = ReadBytes(tree.root / "a.txt");
    const std::string b = ReadBytes(tree.root / "b.txt");
    // One file was being written: it is whole; the other was never started.
    uint32_t count = 0;
    const std::string replaced = ReferenceReplace(kLines, "foobar", "f", count);
    EXPECT_TRUE((a == replaced && b == kLines) || (a == kLines && b == replaced)) << c.signal;
  }
}

TEST(Signals, ASecondInterruptCutsNothingEither) {
  TempDir tree;
  WriteBytes(tree.root / "a.txt", kLines);
  WriteBytes(tree.root / "b.txt", kLines);
  // Both calls of the first file's rewrite raise SIGINT: the write and the close.
  CliSetting setting;
  // Set by hand, not through RunWithShim, so that QM_FAULT_REPEAT can be added; the ASan option
  // lets the shim be preloaded into a sanitized build.
  setting.environment = {"LD_PRELOAD="s + QM_FAULT_SHIM, "ASAN_OPTIONS=verify_asan_link_order=0",
                         "QM_FAULT_AT=1", "QM_FAULT_KIND=SIGNAL:2", "QM_FAULT_REPEAT=1"};
  const CliRun run = RunCli({"-j1", "foobar", "f", tree.root.string()}, setting);
  // Even after the second SIGINT the exit is 130, and the report still counts the first file
  // whole.
  EXPECT_EQ(run.exitCode, 130) << run.err;
  EXPECT_EQ(run.out, Report(1, 5000, 1));
}

// Every call that changes a file, made to fail or to write short in turn: each
// file is either as it was or replaced, and the counts and status say which.
TEST(FailingCalls, EveryFileOriginalOrReplacedWhicheverCallFails) {
  // grow.txt and shrink.txt each hold two foo; none.txt matches neither job.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"grow.txt", "foo and foo\n"}, {"shrink.txt", "foofoo tail\n"}, {"none.txt", "nothing\n"}};
  // foo to foobar changes grow.txt and shrink.txt, while foofoo to x matches only shrink.txt,
  // which is why one changed file counts as done for that job.
  const std::vector<std::pair<std::string, std::string>> jobs = {{"foo", "foobar"},
                                                                 {"foofoo", "x"}};
  for (const char* kind : {"ENOSPC", "EIO", "SHORT"}) {
    for (const auto& [find, replace] : jobs) {
      // Starts at 1 and is replaced by the count the shim wrote after each run, so at goes on
      // through every call the run made.
      int calls = 1;
      for (int at = 1; at <= calls; ++at) {
        TempDir tree;
        for (const auto& [name, content] : files) WriteBytes(tree.root / "t" / name, content);
        const std::string countFile = (tree.root / "count").string();
        const CliRun run =
            RunWithShim({"-j1", find, replace, (tree.root / "t").string()}, at, kind, countFile);
        calls = std::stoi(ReadBytes(countFile));
        uint32_t changed = 0;
        uint32_t replacements = 0;
        for (const auto& [name, content] : files) {
          uint32_t count = 0;
          const std::string replaced = ReferenceReplace(content, find, replace, count);
          const std::string now = ReadBytes(tree.root / "t" / name);
          EXPECT_TRUE(now == content || now == replaced)
              << kind << " at call " << at << ": " << name << " holds '" << now << "'";
          // Only files that now hold the replaced bytes add to the expected totals.
          if (count > 0 && now == replaced) {
            ++changed;
            replacements += count;
          }
        }
        // The report must agree with the bytes on disk, whichever files the fault stopped.
        EXPECT_EQ(run.out, Report(3, replacements, changed)) << kind << " at call " << at;
        const bool allDone = changed == 2 || (find == "foofoo" && changed == 1);
        EXPECT_EQ(run.exitCode, allDone ? 0 : 1) << kind << " at call " << at << run.err;
        if (std::string(kind) == "SHORT") {
          EXPECT_TRUE(allDone) << "a short write is no failure";
        }
      }
      // More than two calls were seen, so the fault was tried at several points.
      EXPECT_GT(calls, 2) << kind;
    }
  }
}

// --- A full disk ----------------------------------------------------------------

TEST(FullDisk, NothingIsLeftDamagedWithFourJobs) {
  TempDir work;
  // A 2 MiB tmpfs; where one cannot be mounted, as when not root, the test skips.
  SmallDisk disk(work.root / "disk", "2m");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  std::string content;
  // 4000 lines of foo\n make 16000 bytes per file. Each replaced line grows from 4 to 10 bytes, so
  // a replaced file grows to 40000 bytes, 24000 more.
  for (int line = 0; line < 4000; ++line) content += "foo\n";
  for (int i = 0; i < 24; ++i) WriteBytes(disk.where / ("f" + std::to_string(i) + ".txt"), content);
  // Fill the disk, then free room for about half of the files to grow.
  WriteBytes(disk.where / ".room", std::string(300000, 'r'));
  WriteBytes(disk.where / ".filler", std::string(2 << 20, 'x'));
  fs::remove(disk.where / ".room");
  for (int round = 0; round < 3; ++round) {
    // Four jobs compete for the free space.
    const CliRun run = RunCli({"-j4", "foo", "foobarbaz", disk.where.string()});
    uint32_t count = 0;
    const std::string replaced = ReferenceReplace(content, "foo", "foobarbaz", count);
    uint32_t changed = 0;
    for (int i = 0; i < 24; ++i) {
      const std::string now = ReadBytes(disk.where / ("f" + std::to_string(i) + ".txt"));
      EXPECT_TRUE(now == content || now == replaced) << "f" << i << " damaged";
      changed += now == replaced ? 1 : 0;
    }
    EXPECT_EQ(run.exitCode, changed == 24 ? 0 : 1) << run.err;
    // Fewer than all 24 changed, so the disk really did run out.
    EXPECT_LT(changed, 24u) << "the disk was meant to fill up";
    EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
    // Files already replaced have no occurrence left; put them back for the next round.
    for (int i = 0; i < 24; ++i)
      WriteBytes(disk.where / ("f" + std::to_string(i) + ".txt"), content);
  }
}

// --- Saying what happened ---------------------------------------------------------

constexpr uid_t kNobody = 65534;

TEST(Reports, AnUnreadableFolderIsNamedAndAnUnreadableRootIsBadUsage) {
  TempDir tree;
  WriteBytes(tree.root / "t" / "a.txt", "foo\n");
  WriteBytes(tree.root / "t" / "closed" / "b.txt", "foo\n");
  // t and a.txt are opened to every user, while closed gets mode 0, leaving it the one folder the
  // run cannot enter.
  fs::permissions(tree.root / "t", fs::perms::all);
  fs::permissions(tree.root / "t" / "a.txt", fs::perms::all);
  chmod((tree.root / "t" / "closed").c_str(), 0);
  CliSetting nobody;
  nobody.user = kNobody;
  const CliRun run = RunCli({"-r", "foo", "bar", (tree.root / "t").string()}, nobody);
  // 126 is ExecCli's exit when setgid or setuid fails, so the program was never run.
  if (run.exitCode == 126) GTEST_SKIP() << "cannot run as another user here";
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // Only a.txt is found; the closed folder is named on stderr with the system's message, and the
  // run ends with 1.
  EXPECT_EQ(run.out, Report(1, 1, 1));
  EXPECT_NE(run.err.find((tree.root / "t" / "closed").string() + ": "), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;

  // The same closed folder given as PATH is refused as bad usage, with exit 2.
  const CliRun root = RunCli({"foo", "bar", (tree.root / "t" / "closed").string()}, nobody);
  EXPECT_EQ(root.exitCode, 2) << root.err;
  EXPECT_NE(root.err.find("Permission denied"), std::string::npos) << root.err;
}

TEST(Reports, APathOverTheLimitIsNamed) {
  TempDir tree;
  // The deep file's full path is kLongPathChars + 1 bytes long; near.txt is the one file the run
  // can still change.
  ASSERT_NE(WriteDeepFile(tree.root, kLongPathChars + 1, "foo\n"), "");
  WriteBytes(tree.root / "near.txt", "foo\n");
  const CliRun run = RunCli({"-r", "foo", "bar", tree.root.string()});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, Report(1, 1, 1));
  EXPECT_NE(run.err.find("longer than"), std::string::npos) << run.err;
}

TEST(Reports, NamesCannotDriveTheTerminal) {
  TempDir tree;
  // Names holding an escape byte, a line break and non-ASCII UTF-8.
  WriteBytes(tree.root / "red\x1b[31m.txt", "foo\n");
  WriteBytes(tree.root / "two\nlines.txt", "foo\n");
  WriteBytes(tree.root / "r\xC3\xA9sum\xC3\xA9.txt", "foo\n");
  const CliRun run = RunCli({"-v", "foo", "bar", tree.root.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // No raw escape byte may reach stdout.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  // Names with control bytes are printed quoted, the escape as \x1B and the line break as \n, each
  // followed by the closing quote.
  EXPECT_NE(run.out.find("red\\x1B[31m.txt\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("two\\nlines.txt\""), std::string::npos) << run.out;
  // Valid UTF-8 is printed as it is, without quotes, right after the folder's slash.
  EXPECT_NE(run.out.find("/r\xC3\xA9sum\xC3\xA9.txt: 1 replacements"), std::string::npos)
      << run.out;
}

}  // namespace
