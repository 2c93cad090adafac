// Files too large to hold, streamed by the real program: QM_STREAM_THRESHOLD
// makes a file of a few KiB "too large", so the stream's rules are tried on
// small files. Every streamed job must leave exactly the bytes, counts and
// status of the same job read whole; a full disk, an interrupt or a kill
// inside the stream must lose nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_run_test_support.h"
#include "cli/trial_test_support.h"
#include "engine/replace_reference_test_support.h"

namespace {

using namespace std::string_literals;

// The stream reads a MiB at a time (engine/original_source.h).
constexpr size_t kPiece = size_t{1} << 20;
const std::string kStreamAll = "QM_STREAM_THRESHOLD=4096";

std::string Repeated(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// About 2.3 MiB of lines, with runs of the block around every multiple of
// the read's size, so that reads end inside occurrences wherever they end,
// and the block at the first and the last byte.
std::string Content(const std::string& block, const std::string& run) {
  std::string text = block;
  const std::string line = "a line of text without the block, 0123456789\n";
  while (text.size() < 2 * kPiece + kPiece / 4) {
    const size_t nextPiece = (text.size() / kPiece + 1) * kPiece;
    if (nextPiece - text.size() < 6000) {
      text += Repeated(run, 12000 / run.size());
    } else {
      text += line;
    }
  }
  return text + block;
}

struct StreamCase {
  const char* what;
  std::string content;
  std::string find;
  std::string replace;
  std::vector<std::string> options;
};

const std::vector<StreamCase>& StreamCases() {
  static const std::vector<StreamCase> cases = {
      {"growing", Content("foo", "foo"), "foo", "foobar", {}},
      {"shrinking", Content("foobar", "foobar "), "foobar", "x", {}},
      {"the same length", Content("foo", "fofoo"), "foo", "bar", {}},
      {"to nothing, a block of lines", Content("ab\ncd\n", "ab\ncd\nab\n"), "ab\ncd\n", "", {}},
      {"case-insensitive", Content("FoO", "fOo FOO foo "), "foo", "Quill", {"-i"}},
      {"whole words", Content("foo", "foo xfoo foo_ foo.foo "), "foo", "bar", {"-w"}},
      {"a NUL byte, left alone",
       Content("foo", "foo") + std::string(1, '\0') + "foo",
       "foo",
       "x",
       {}},
      {"a NUL byte, searched whole", Content("foo", "foo\0"s) + "foo", "foo", "x", {"--binary"}},
  };
  return cases;
}

struct StreamRun {
  CliRun run;
  std::string big;
  std::string small;
  std::vector<std::string> names;  // every entry of the tree after the run
};

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

StreamRun RunOn(const StreamCase& c, std::vector<std::string> options, bool streamed) {
  TempDir work;
  const fs::path tree = work.root / "tree";
  WriteBytes(tree / "big.txt", c.content);
  WriteBytes(tree / "small.txt", c.find + " held whole " + c.find);
  CliSetting setting = JournalIn(work.root / "state");
  if (streamed) setting.environment.push_back(kStreamAll);
  options.insert(options.end(), c.options.begin(), c.options.end());
  options.insert(options.end(), {c.find, c.replace, tree.string()});
  StreamRun result{RunCli(options, setting), ReadBytes(tree / "big.txt"),
                   ReadBytes(tree / "small.txt"), Names(tree)};
  if (streamed && options.front() != "--no-journal") {
    const CliRun undo = RunCli({"--undo"}, setting);
    EXPECT_EQ(ReadBytes(tree / "big.txt"), c.content) << c.what << " undone " << undo.err;
  }
  return result;
}

TEST(Streamed, LeavesExactlyWhatTheWholeFileJobLeaves) {
  for (const StreamCase& c : StreamCases()) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-j1"}, {"--no-journal", "-j1"}, {"-j4"}}) {
      const StreamRun whole = RunOn(c, options, false);
      const StreamRun streamed = RunOn(c, options, true);
      const std::string label = std::string(c.what) + " " + options.front();
      EXPECT_EQ(streamed.run.exitCode, whole.run.exitCode) << label << streamed.run.err;
      EXPECT_EQ(streamed.run.out, whole.run.out) << label;
      EXPECT_EQ(streamed.run.err, whole.run.err) << label;
      EXPECT_TRUE(streamed.big == whole.big) << label;
      EXPECT_EQ(streamed.small, whole.small) << label;
      EXPECT_EQ(streamed.names, (std::vector<std::string>{"big.txt", "small.txt"})) << label;
    }
  }
  // The whole-file job itself, for the cases the reference replacement knows.
  const StreamCase& growing = StreamCases().front();
  uint32_t count = 0;
  const std::string expected =
      ReferenceReplace(growing.content, growing.find, growing.replace, count);
  EXPECT_TRUE(RunOn(growing, {"-j1"}, true).big == expected);
}

TEST(Streamed, ADryRunAndAPreviewWriteNothingAndNameTheFile) {
  const StreamCase& c = StreamCases().front();
  for (const char* mode : {"-n", "-p"}) {
    const StreamRun streamed = RunOn(c, {mode}, true);
    EXPECT_EQ(streamed.run.exitCode, 0) << streamed.run.err;
    EXPECT_TRUE(streamed.big == c.content);
    uint32_t count = 0;
    ReferenceReplace(c.content, c.find, c.replace, count);
    const std::string counts =
        "2 files found.\n" + std::to_string(count + 2) + " replacements in 2 files.\n";
    if (std::string(mode) == "-n") {
      EXPECT_EQ(streamed.run.out, counts);
    } else {
      EXPECT_EQ(streamed.run.err, counts);
      EXPECT_NE(streamed.run.out.find("Large file a/big.txt would change (" +
                                      std::to_string(count) + " replacements; too large to show)"),
                std::string::npos)
          << streamed.run.out;
      EXPECT_NE(streamed.run.out.find("+++ b/small.txt"), std::string::npos);
    }
  }
}

// An original larger than the journal may hold goes into a hidden copy
// beside the file instead; the file is rewritten and named not undoable.
TEST(Streamed, AnOriginalBeyondTheJournalsLimitIsCopiedBesideTheFile) {
  const StreamCase& c = StreamCases().front();
  TempDir work;
  const fs::path tree = work.root / "tree";
  WriteBytes(tree / "big.txt", c.content);
  const CliSetting setting = JournalIn(work.root / "state", {kStreamAll});
  const CliRun run =
      RunCli({"-j1", "--journal-limit", "1M", c.find, c.replace, tree.string()}, setting);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "vornalt-cli: " + (tree / "big.txt").string() +
                         ": not undoable: its original is larger than the journal may hold "
                         "(--journal-limit)\n");
  uint32_t count = 0;
  EXPECT_TRUE(ReadBytes(tree / "big.txt") == ReferenceReplace(c.content, c.find, c.replace, count));
  EXPECT_EQ(Names(tree), std::vector<std::string>{"big.txt"});
}

// --- A full disk --------------------------------------------------------------

struct DiskCase {
  const char* what;
  const char* diskSize;
  bool journal;         // with the journal, on the small disk itself
  std::string replace;  // "foo" grows to this
  std::string reason;
};

TEST(StreamedFullDisk, NoRoomForTheCopyOrTheNewContentLeavesTheFileAsItWas) {
  const std::vector<DiskCase> cases = {
      {"no room for the hidden copy", "3m", false, "bar",
       "its original cannot be copied aside before it is rewritten: No space left on device; "
       "left alone"},
      {"no room for the journal's copy", "3m", true, "bar",
       "its original cannot be recorded in the journal: No space left on device; left alone"},
      {"no room for the new content, hidden copy", "5m", false, "foobarbazfoobarbaz",
       "writing it failed: No space left on device; its original content was put back"},
      {"no room for the new content, journal", "6m", true, "foobarbazfoobarbaz",
       "writing it failed: No space left on device; its original content was put back"},
  };
  // 2.4 MB, growing fivefold with the longest replacement.
  const std::string content = Repeated("foo ", 600000);
  for (const DiskCase& c : cases) {
    TempDir work;
    SmallDisk disk(work.root / "disk", c.diskSize);
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const fs::path tree = disk.where / "tree";
    WriteBytes(tree / "big.txt", content);
    const fs::path state = c.journal ? disk.where / "state" : work.root / "state";
    const CliSetting setting = JournalIn(state, {kStreamAll});
    std::vector<std::string> args{"-j1", "foo", c.replace, tree.string()};
    if (!c.journal) args.insert(args.begin(), "--no-journal");
    const CliRun run = RunCli(args, setting);
    EXPECT_EQ(run.exitCode, 1) << c.what << run.err;
    EXPECT_EQ(run.out, Report(1, 0, 0)) << c.what;
    EXPECT_EQ(run.err, "vornalt-cli: " + (tree / "big.txt").string() + ": " + c.reason + "\n")
        << c.what;
    // Put back, the file holds its original bytes (its time is that of the put-back).
    EXPECT_TRUE(ReadBytes(tree / "big.txt") == content) << c.what;
    EXPECT_EQ(Names(tree), std::vector<std::string>{"big.txt"}) << c.what;
  }
}

// --- Signals inside the stream ------------------------------------------------------

struct KillTrial {
  TempDir work;
  fs::path tree = work.root / "tree";
  fs::path state = work.root / "state";
  CliSetting Setting() const { return JournalIn(state, {kStreamAll}); }
};

// Counts the writes to the tree's files that a streamed job makes.
int CountWrites(const std::string& content, const std::vector<std::string>& options) {
  KillTrial trial;
  WriteBytes(trial.tree / "big.txt", content);
  const std::string countFile = (trial.work.root / "count").string();
  std::vector<std::string> args = options;
  args.insert(args.end(), {"-j1", "foo", "foobar", trial.tree.string()});
  const CliRun run = RunCli(args, WithShim({0, "", countFile, trial.tree}, trial.Setting()));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return std::stoi(ReadBytes(countFile));
}

TEST(StreamedSignals, AnInterruptInsideTheStreamFinishesTheFileAndStartsNoOther) {
  const std::string content = Content("foo", "foo ");
  uint32_t count = 0;
  const std::string replaced = ReferenceReplace(content, "foo", "foobar", count);
  KillTrial trial;
  WriteBytes(trial.tree / "a.txt", content);
  WriteBytes(trial.tree / "b.txt", content);
  const CliRun run = RunCli({"-j1", "foo", "foobar", trial.tree.string()},
                            WithShim({2, "SIGNAL:2", "", trial.tree}, trial.Setting()));
  EXPECT_EQ(run.exitCode, 130) << run.err;
  EXPECT_EQ(run.out, Report(1, count, 1));
  const std::string a = ReadBytes(trial.tree / "a.txt");
  const std::string b = ReadBytes(trial.tree / "b.txt");
  EXPECT_TRUE((a == replaced && b == content) || (a == content && b == replaced));
  EXPECT_EQ(Names(trial.tree), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// The journal holds the original: --undo puts the file back whatever write
// the kill came at.
TEST(StreamedSignals, AKillInsideTheStreamIsTakenBackByUndo) {
  const std::string content = Content("foo", "foo ");
  const int writes = CountWrites(content, {});
  ASSERT_GT(writes, 2);
  for (int point = 1; point <= writes; ++point) {
    KillTrial trial;
    WriteBytes(trial.tree / "big.txt", content);
    AgeFiles(trial.tree);
    const auto before = Snapshot(trial.tree);
    const CliRun killed = RunCli({"-j1", "foo", "foobar", trial.tree.string()},
                                 WithShim({point, "SIGNAL:9", "", trial.tree}, trial.Setting()));
    EXPECT_EQ(killed.exitCode, -1) << point;
    const CliRun next = RunCli({"nothing", "x", trial.work.root.string()}, trial.Setting());
    EXPECT_NE(next.err.find("an earlier job did not finish"), std::string::npos) << next.err;
    const CliRun undo = RunCli({"--undo"}, trial.Setting());
    EXPECT_EQ(undo.exitCode, 0) << point << undo.err;
    EXPECT_EQ(Snapshot(trial.tree), before) << "killed at write " << point;
  }
}

// A streamed file is put back in pieces: an undo killed at any of its
// writes is finished by the next one.
TEST(StreamedSignals, AnUndoKilledInsideTheStreamIsFinishedByTheNext) {
  const std::string content = Content("foo", "foo ");
  for (int point = 1; point <= 6; ++point) {
    KillTrial trial;
    WriteBytes(trial.tree / "big.txt", content);
    AgeFiles(trial.tree);
    const auto before = Snapshot(trial.tree);
    ASSERT_EQ(RunCli({"-j1", "foo", "foobar", trial.tree.string()}, trial.Setting()).exitCode, 0);
    const CliRun killed =
        RunCli({"--undo"}, WithShim({point, "SIGNAL:9", "", trial.tree}, trial.Setting()));
    EXPECT_EQ(killed.exitCode, -1) << point;
    const CliRun undo = RunCli({"--undo"}, trial.Setting());
    EXPECT_EQ(undo.exitCode, 0) << point << undo.err;
    EXPECT_EQ(Snapshot(trial.tree), before) << "undo killed at write " << point;
  }
}

// Without a journal the hidden copy holds the original: the next start names
// it with its file, and moving it back gives the original. A kill before the
// copy was whole left the file untouched, and the next start removes the copy.
TEST(StreamedSignals, AKillInsideTheStreamWithoutJournalLeavesTheOriginalBesideTheFile) {
  const std::string content = Content("foo", "foo ");
  const int writes = CountWrites(content, {"--no-journal"});
  ASSERT_GT(writes, 4);
  const fs::path big = "big.txt";
  for (int point = 1; point <= writes; ++point) {
    KillTrial trial;
    const fs::path file = trial.tree / big;
    WriteBytes(file, content);
    const CliRun killed = RunCli({"--no-journal", "-j1", "foo", "foobar", trial.tree.string()},
                                 WithShim({point, "SIGNAL:9", "", trial.tree}, trial.Setting()));
    EXPECT_EQ(killed.exitCode, -1) << point;
    std::vector<std::string> names = Names(trial.tree);
    ASSERT_EQ(names.size(), 2u) << point;
    const fs::path copy = trial.tree / names.front();
    EXPECT_TRUE(names.front().starts_with(".vornalt-original-")) << names.front();
    const CliRun next = RunCli({"nothing", "x", trial.work.root.string()}, trial.Setting());
    const bool named = next.err.find(": its original is kept whole in ") != std::string::npos;
    if (named) {
      EXPECT_EQ(next.err, "vornalt-cli: a job died while rewriting " + file.string() +
                              ": its original is kept whole in " + copy.string() +
                              " (move it back over the file to have the original again)\n");
      EXPECT_TRUE(ReadBytes(copy) == content) << point;
      fs::rename(copy, file);
    } else {
      EXPECT_EQ(next.err, "") << point;
    }
    EXPECT_TRUE(ReadBytes(file) == content) << point << (named ? " named" : " not named");
    EXPECT_EQ(Names(trial.tree), std::vector<std::string>{"big.txt"}) << point;
    // Once the copy is back, no start names it again.
    EXPECT_EQ(RunCli({"nothing", "x", trial.work.root.string()}, trial.Setting()).err, "");
  }
}

}  // namespace
