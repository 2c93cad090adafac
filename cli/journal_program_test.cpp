// The job journal through the real program: undo puts back every byte and
// time, leaves alone what changed since, survives a kill at any point, and
// the journal keeps its folder to its owner and its size to its limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/cli_run_test_support.h"
#include "cli/trial_test_support.h"

namespace {

// A tree and a journal folder of its own, and the program run over them.
struct JournalTrial {
  // Each trial has its own temporary root, so runs never share a tree or a journal.
  TempDir work;
  fs::path tree = work.root / "tree";
  fs::path state = work.root / "state";

  CliSetting Setting() const { return JournalIn(state); }
  CliRun Run(std::vector<std::string> args) const { return RunCli(args, Setting()); }
  // Appends -r, the two blocks and the tree after the given options, so callers pass only extra
  // flags.
  CliRun Job(const std::string& find, const std::string& replace,
             std::vector<std::string> options = {}) const {
    options.insert(options.end(), {"-r", find, replace, tree.string()});
    return Run(options);
  }
};

// Files of many sizes, some without an occurrence, in a few folders.
void MakeTree(const fs::path& tree, int files) {
  for (int i = 0; i < files; ++i) {
    std::string bytes;
    // File i has 1 + (i * 7) % 40 lines, so file 6 has 3; files whose number is a multiple of 5
    // hold plain and no foo.
    for (int line = 0; line < 1 + (i * 7) % 40; ++line) {
      bytes += (i % 5 == 0 ? "plain " : "foo ") + std::to_string(line) + "\r\n";
    }
    // Files spread over seven folders, d0 to d6, by i % 7.
    WriteBytes(tree / ("d" + std::to_string(i % 7)) / ("f" + std::to_string(i) + ".txt"), bytes);
  }
  AgeFiles(tree);
}

// The names whose bytes or time differ, for a readable failure.
std::string Differences(const std::map<std::string, FileState>& now,
                        const std::map<std::string, FileState>& before) {
  std::string names;
  // Only names present before are checked; a file that exists only now is not reported.
  for (const auto& [name, state] : before) {
    const auto found = now.find(name);
    if (found == now.end())
      names += name + " (gone) ";
    else if (found->second.bytes != state.bytes)
      names += name + " (bytes) ";
    else if (found->second.mtimeNs != state.mtimeNs)
      names += name + " (time) ";
  }
  return names;
}

TEST(Undo, PutsBackEveryByteAndTimeWithAnyNumberOfJobs) {
  for (const char* jobs : {"-j1", "-j4"}) {
    for (const bool durable : {false, true}) {
      JournalTrial trial;
      MakeTree(trial.tree, 60);
      // 3 MiB, below kSoloFileSize, with foo at its very end.
      WriteBytes(trial.tree / "big.txt", std::string(3 << 20, 'x') + "foo");
      AgeFiles(trial.tree);
      const auto before = Snapshot(trial.tree);
      std::vector<std::string> options{jobs};
      if (durable) options.push_back("--durable");
      // The replacement is longer and holds a line break, so every rewritten file changes size.
      const CliRun job = trial.Job("foo", "a\nlonger block", options);
      ASSERT_EQ(job.exitCode, 0) << job.err;
      ASSERT_NE(Snapshot(trial.tree), before);
      const CliRun undo = trial.Run({"--undo"});
      EXPECT_EQ(undo.exitCode, 0) << undo.err;
      // 48 of the 60 tree files hold foo, since 12 numbers are multiples of 5; adding big.txt
      // gives 49.
      EXPECT_EQ(undo.out, "Job 1 taken back: 49 files put back, 0 left alone.\n");
      EXPECT_EQ(Snapshot(trial.tree), before) << jobs << durable;

      // Taking back the same job again changes nothing and still exits 0.
      const CliRun again = trial.Run({"--undo", "1"});
      EXPECT_EQ(again.exitCode, 0) << again.err;
      EXPECT_EQ(again.err, "vornalt-cli: job 1 was taken back already\n");
      EXPECT_EQ(Snapshot(trial.tree), before);
    }
  }
}

TEST(Undo, LeavesAloneAndNamesWhatChangedSinceTheJob) {
  JournalTrial trial;
  for (const char* name : {"edited", "linked", "kept", "gone"}) {
    WriteBytes(trial.tree / (std::string(name) + ".txt"), "foo\n");
  }
  WriteBytes(trial.work.root / "outside.txt", "bar\n");
  ASSERT_EQ(trial.Job("foo", "bar").exitCode, 0);
  // After the job all four files hold bar; each but kept.txt is then changed in its own way.
  WriteBytes(trial.tree / "edited.txt", "bar\nmine\n");
  fs::remove(trial.tree / "linked.txt");
  // The link points outside the tree, so writing through it would change outside.txt.
  fs::create_symlink(trial.work.root / "outside.txt", trial.tree / "linked.txt");
  fs::remove(trial.tree / "gone.txt");

  const CliRun undo = trial.Run({"--undo"});
  // Three files left alone make the exit status 1 although the undo ran.
  EXPECT_EQ(undo.exitCode, 1);
  EXPECT_EQ(undo.out, "Job 1 taken back: 1 files put back, 3 left alone.\n");
  const std::string edited = (trial.tree / "edited.txt").string();
  EXPECT_NE(undo.err.find(edited + ": changed since the job; left alone"), std::string::npos)
      << undo.err;
  EXPECT_NE(undo.err.find((trial.tree / "linked.txt").string() + ": "), std::string::npos);
  EXPECT_NE(undo.err.find((trial.tree / "gone.txt").string() + ": cannot be opened"),
            std::string::npos);
  EXPECT_EQ(ReadBytes(trial.tree / "kept.txt"), "foo\n");
  EXPECT_EQ(ReadBytes(trial.tree / "edited.txt"), "bar\nmine\n");
  // outside.txt still holds bar, so the undo did not write through the link.
  EXPECT_EQ(ReadBytes(trial.work.root / "outside.txt"), "bar\n");
  EXPECT_TRUE(fs::is_symlink(trial.tree / "linked.txt"));
}

// Nothing could be put back, yet the job is taken back: the next undo goes
// on to the job before it.
TEST(Undo, AJobWhoseFilesAllChangedSinceCountsAsTakenBack) {
  JournalTrial trial;
  WriteBytes(trial.tree / "a.txt", "one two\n");
  ASSERT_EQ(trial.Job("one", "1").exitCode, 0);
  ASSERT_EQ(trial.Job("two", "2").exitCode, 0);
  // a.txt now differs from what either job left, so both undos leave it alone.
  WriteBytes(trial.tree / "a.txt", "1 2 and more\n");
  EXPECT_EQ(trial.Run({"--undo"}).out, "Job 2 taken back: 0 files put back, 1 left alone.\n");
  // Job 2 counts as taken back, so the next plain --undo moves on to job 1.
  EXPECT_EQ(trial.Run({"--undo"}).out, "Job 1 taken back: 0 files put back, 1 left alone.\n");
  EXPECT_EQ(trial.Run({"--undo"}).err, "vornalt-cli: no job to take back\n");
}

TEST(History, ListsForgetsAndTellsWhatWasTakenBack) {
  JournalTrial trial;
  WriteBytes(trial.tree / "a.txt", "one two\n");
  ASSERT_EQ(trial.Job("one", "1").exitCode, 0);
  ASSERT_EQ(trial.Job("two", "a very long replacement that goes on and on").exitCode, 0);
  ASSERT_EQ(trial.Job("absent", "x").exitCode, 0);  // changes nothing: not recorded
  // Only job 2 is taken back, so a.txt keeps job 1's change.
  ASSERT_EQ(trial.Run({"--undo", "2"}).exitCode, 0);
  const CliRun history = trial.Run({"--history"});
  EXPECT_EQ(history.exitCode, 0);
  // The recorded place ends in a separator, since the walk appends one to the folder.
  const std::string folder = trial.tree.string() + "/";
  EXPECT_NE(history.out.find("   1  "), std::string::npos) << history.out;
  // done is padded to 15 columns, then comes a space, then the count right-aligned in 6 columns,
  // and two spaces between the place and an empty -E mark.
  EXPECT_NE(history.out.find("done                 1 files  " + folder + "  \"one\" -> \"1\"\n"),
            std::string::npos)
      << history.out;
  // The replacement is cut after 24 bytes, which end with the space after replacement; it is then
  // quoted and followed by ....
  EXPECT_NE(history.out.find("undone               1 files  " + folder +
                             "  \"two\" -> \"a very long replacement \"...\n"),
            std::string::npos)
      << history.out;
  // Two lines: job 3 changed nothing and left no record.
  EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), 2);
  EXPECT_EQ(ReadBytes(trial.tree / "a.txt"), "1 two\n");

  EXPECT_EQ(trial.Run({"--forget", "1"}).exitCode, 0);
  EXPECT_EQ(trial.Run({"--history"}).out.find("   1  "), std::string::npos);
  // all forgets every job, so nothing is left to list or take back.
  EXPECT_EQ(trial.Run({"--forget", "all"}).exitCode, 0);
  EXPECT_EQ(trial.Run({"--history"}).out, "The journal holds no job.\n");
  EXPECT_EQ(trial.Run({"--undo"}).err, "vornalt-cli: no job to take back\n");
}

// --- Jobs that die ---------------------------------------------------------------

// Kills the job at many of its writes (the journal's and the files'), then
// takes it back: the tree must be exactly as before, the file being written
// included. An interrupt instead of a kill closes the job as stopped.
TEST(Recovery, AJobKilledAnywhereIsTakenBackWhole) {
  JournalTrial pristine;
  // 2000 files give the job thousands of writes to be killed at.
  MakeTree(pristine.tree, 2000);
  WriteBytes(pristine.tree / "big.txt", std::string(5 << 20, 'y') + "foo" + std::string(99, 'z'));
  AgeFiles(pristine.tree);
  const auto before = Snapshot(pristine.tree);
  const std::string counted = (pristine.work.root / "count").string();
  {
    JournalTrial counting;
    fs::copy(pristine.tree, counting.tree, fs::copy_options::recursive);
    // A run that is not killed counts the job's writes into counted; the kill points below come
    // from that count.
    const CliRun run = RunCli({"-j1", "-r", "foo", "foobar", counting.tree.string()},
                              WithShim({0, "", counted, {}}, counting.Setting()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  const int writes = std::stoi(ReadBytes(counted));
  // More than 3000 writes keep the fixed points up to 2001 inside the job.
  ASSERT_GT(writes, 3000);
  for (int point :
       {1, 2, 3, 4, 5, 9, 17, 500, 2001, writes / 2, writes - 60, writes - 5, writes - 1, writes}) {
    for (const char* kind : {"SIGNAL:9", "SIGNAL:2"}) {
      // kind[7] is the signal's digit; interrupts are tried only at odd points, which halves those
      // runs.
      if (kind[7] == '2' && point % 2 == 0) continue;
      JournalTrial trial;
      fs::copy(pristine.tree, trial.tree, fs::copy_options::recursive);
      AgeFiles(trial.tree);
      const CliRun killed = RunCli({"-j1", "-r", "foo", "foobar", trial.tree.string()},
                                   WithShim({point, kind, "", {}}, trial.Setting()));
      // A kill reports -1, an interrupt 130.
      EXPECT_EQ(killed.exitCode, kind[7] == '9' ? -1 : 130) << point << killed.err;
      // A job over a folder with nothing to change, run only to read the note about earlier jobs
      // that died.
      const CliRun next = trial.Run({"nothing", "x", trial.work.root.string()});
      const bool died = next.err.find(
                            "an earlier job did not finish: vornalt-cli --undo takes it "
                            "back") != std::string::npos;
      // The first three writes make the journal: before them, no job was recorded.
      // The last few are the end record's and the closing of the journal.
      const bool recorded = point > 3 || kind[7] == '2';
      // For the last few points the end record may already be written, so the note is checked only
      // before them.
      if (point < writes - 3) {
        EXPECT_EQ(died, kind[7] == '9' && recorded) << point << next.err;
      }
      const CliRun undo = trial.Run({"--undo"});
      // Without a recorded job, --undo finds nothing to take back and exits 1; the tree must match
      // before in either case.
      EXPECT_EQ(undo.exitCode, recorded ? 0 : 1) << point << kind << undo.err;
      EXPECT_EQ(Differences(Snapshot(trial.tree), before), "")
          << "killed at write " << point << " by " << kind;
    }
  }
}

// The undo itself is killed at points of its own; the next undo finishes it.
TEST(Recovery, AnUndoKilledAnywhereIsFinishedByTheNext) {
  JournalTrial pristine;
  MakeTree(pristine.tree, 300);
  const auto before = Snapshot(pristine.tree);
  for (int point : {1, 2, 3, 7, 40, 200, 401}) {
    JournalTrial trial;
    fs::copy(pristine.tree, trial.tree, fs::copy_options::recursive);
    AgeFiles(trial.tree);
    // A job that shrinks foo to fo gives the undo writes to be killed at.
    ASSERT_EQ(trial.Job("foo", "fo", {"-j1"}).exitCode, 0);
    const CliRun killed =
        RunCli({"--undo"}, WithShim({point, "SIGNAL:9", "", {}}, trial.Setting()));
    EXPECT_EQ(killed.exitCode, -1) << point;
    const CliRun next = trial.Run({"nothing", "x", trial.work.root.string()});
    EXPECT_NE(next.err.find("an earlier undo did not finish: vornalt-cli --undo takes it back"),
              std::string::npos)
        << point << next.err;
    const CliRun undo = trial.Run({"--undo"});
    EXPECT_EQ(undo.exitCode, 0) << point << undo.err;
    EXPECT_EQ(Differences(Snapshot(trial.tree), before), "") << "undo killed at write " << point;
    // The finishing undo leaves job 1 recorded as taken back.
    EXPECT_EQ(trial.Run({"--undo", "1"}).err, "vornalt-cli: job 1 was taken back already\n");
  }
}

// While a job runs (held at one of its writes), another instance neither
// calls it unfinished nor takes it back.
TEST(Recovery, ARunningJobIsNeitherRecoveredNorUndone) {
  JournalTrial trial;
  MakeTree(trial.tree, 40);
  const fs::path other = trial.work.root / "other";
  fs::create_directories(other);
  const std::string out = trial.work.root.string() + "/during";
  // At the job's fifth write the shim runs a shell command: an --undo and then a second job over
  // an empty folder, each writing its output to its own file.
  const std::string command = "RUN:'" VORNALT_CLI "' --undo >" + out +
                              ".undo 2>&1; '" VORNALT_CLI "' x y '" + other.string() + "' >" + out +
                              ".job 2>&1";
  const CliRun run = RunCli({"-j1", "-r", "foo", "bar", trial.tree.string()},
                            WithShim({5, command, "", trial.tree}, trial.Setting()));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes(out + ".undo"),
            "vornalt-cli: job 1 is still running; it is not taken back\n");
  // The second job names no earlier job, since a running job is not unfinished, and reports
  // nothing found.
  EXPECT_EQ(ReadBytes(out + ".job"), Report(0, 0, 0));
  // Once the job has ended, it can be taken back.
  EXPECT_EQ(trial.Run({"--undo"}).exitCode, 0);
}

// --- The journal's folder and limits ------------------------------------------------

TEST(JournalFolder, IsTheOwnersAloneAndRefusedOtherwise) {
  JournalTrial trial;
  WriteBytes(trial.tree / "a.txt", "foo\n");
  ASSERT_EQ(trial.Job("foo", "bar").exitCode, 0);
  const fs::path folder = trial.state / "vornalt";
  struct stat info;
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // The folder is its owner's alone at 0700, and the journal file is 0600.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((folder / "job-000001.journal").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  chmod(folder.c_str(), 0777);
  // A folder that others may write makes the program refuse with exit 2 before it touches any
  // file.
  const CliRun open = trial.Job("bar", "baz");
  EXPECT_EQ(open.exitCode, 2);
  EXPECT_NE(open.err.find(folder.string() + " may be written by other users; it is not used"),
            std::string::npos)
      << open.err;
  EXPECT_EQ(ReadBytes(trial.tree / "a.txt"), "bar\n");
  chmod(folder.c_str(), 0700);
  // Only root can give the folder to another user, so that case runs only as root.
  if (geteuid() == 0) {
    chown(folder.c_str(), 65534, 65534);
    const CliRun foreign = trial.Run({"--history"});
    EXPECT_EQ(foreign.exitCode, 2);
    EXPECT_NE(foreign.err.find("belongs to another user"), std::string::npos) << foreign.err;
  }
  // With --no-journal the job runs whether or not the folder was given away above.
  const CliRun unrecorded = trial.Job("bar", "baz", {"--no-journal"});
  EXPECT_EQ(unrecorded.exitCode, 0) << unrecorded.err;
  EXPECT_EQ(ReadBytes(trial.tree / "a.txt"), "baz\n");
}

TEST(JournalLimit, AFileBeyondItIsRewrittenAndNamedNotUndoable) {
  JournalTrial trial;
  WriteBytes(trial.tree / "small.txt", "foo\n");
  WriteBytes(trial.tree / "large.txt", std::string(8192, '.') + "foo\n");
  // large.txt is over 8 KiB, twice the 4K limit, so its original cannot be recorded, yet the file
  // is still rewritten.
  const CliRun job = trial.Job("foo", "bar", {"-j1", "--journal-limit", "4K"});
  EXPECT_EQ(job.exitCode, 0) << job.err;
  const std::string large = (trial.tree / "large.txt").string();
  EXPECT_EQ(job.err, "vornalt-cli: " + large +
                         ": not undoable: its original is larger than the journal may hold "
                         "(--journal-limit)\n");
  const CliRun undo = trial.Run({"--undo"});
  EXPECT_EQ(undo.exitCode, 1);
  // The undo leaves large.txt alone and exits 1, while small.txt is put back.
  EXPECT_EQ(undo.err, "vornalt-cli: " + large +
                          ": not undoable (its original is not in the journal); left alone\n");
  EXPECT_EQ(ReadBytes(trial.tree / "small.txt"), "foo\n");
}

TEST(JournalLimit, AFullJournalDiskLeavesTheFilesItCannotRecordUntouched) {
  JournalTrial trial;
  // A 256k tmpfs holds the journal, too small for all eight originals of about 60000 bytes each.
  SmallDisk disk(trial.state, "256k");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::string content = std::string(60000, '-') + "foo\n";
  for (int i = 0; i < 8; ++i) WriteBytes(trial.tree / ("f" + std::to_string(i) + ".txt"), content);
  AgeFiles(trial.tree);
  const auto before = Snapshot(trial.tree);
  const CliRun job = trial.Job("foo", "bar", {"-j1"});
  EXPECT_EQ(job.exitCode, 1);
  int untouched = 0;
  for (int i = 0; i < 8; ++i) {
    const fs::path file = trial.tree / ("f" + std::to_string(i) + ".txt");
    // A rewritten file no longer matches content; each file that still matches must be named as
    // left alone for lack of room.
    if (ReadBytes(file) != content) continue;
    ++untouched;
    EXPECT_NE(job.err.find(file.string() +
                           ": its original cannot be recorded in the journal: No space left on "
                           "device; left alone"),
              std::string::npos)
        << job.err;
  }
  // Some originals fit and some do not.
  EXPECT_GT(untouched, 0);
  EXPECT_LT(untouched, 8);
  // The undo records what it replaces too, so it waits for room.
  const CliRun full = trial.Run({"--undo"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.err.find("its present content cannot be recorded in the journal: No space left "
                          "on device; left alone"),
            std::string::npos)
      << full.err;
  // With room again, the same undo puts every file back.
  ASSERT_TRUE(disk.Grow("4m"));
  const CliRun undo = trial.Run({"--undo"});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(Snapshot(trial.tree), before);
}

TEST(JournalLimit, DryRunsPreviewsAndUnrecordedJobsLeaveNoJournal) {
  JournalTrial trial;
  WriteBytes(trial.tree / "a.txt", "foo\n");
  // A dry run, a preview and an unrecorded job each leave nothing in the journal.
  for (const char* option : {"-n", "-p", "--no-journal"}) {
    ASSERT_EQ(trial.Job("foo", "foo2", {option}).exitCode, 0) << option;
  }
  EXPECT_EQ(trial.Run({"--history"}).out, "The journal holds no job.\n");
}

}  // namespace
