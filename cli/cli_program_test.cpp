// Runs the real vornalt-cli on real folders and checks exit codes, output
// and the bytes left on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run_test_support.h"
#include "common/types.h"
#include "engine/replace_reference_test_support.h"

namespace {

using namespace std::string_literals;

// --- Option parsing and exit codes, one table --------------------------------

struct ExitCase {
  // The program's arguments in order, without the program itself, which RunCli puts first; each
  // '@' is replaced through Expand before the run.
  std::vector<std::string> args;  // "@" stands for the tree's root
  int exitCode;
  // Compared whole after Expand, so a row with "" requires that nothing at all is printed, as with
  // -q and every bad-usage row.
  std::string out;          // exact; "@" stands for the root
  // Searched for as a substring after Expand, so a row may give only the telling part of a
  // message, such as the usage text after an unknown option.
  std::string errContains;  // "" means stderr must be empty
};

// Each row runs on the tree from MakeSmallTree. Without -r only a.txt, with its two hellos, is
// searched. With -r, a.txt, sub/b.txt and sub/n.md give 3 files and 4 replacements, so the
// expected lines show that .hidden and .blocks are not entered. Adding -m *.txt drops n.md,
// leaving 2 files and 3 replacements. The -v row passes "@/" yet expects "@/a.txt", so a trailing
// slash on PATH gives no doubled slash.
const ExitCase kExitCases[] = {
    {{"hello", "bye", "@"}, 0, "1 files found.\n2 replacements in 1 files.\n", ""},
    {{"-r", "hello", "bye", "@"}, 0, "3 files found.\n4 replacements in 3 files.\n", ""},
    {{"-r", "-m", "*.txt", "hello", "bye", "@"},
     0,
     "2 files found.\n3 replacements in 2 files.\n",
     ""},
    {{"HELLO", "bye", "@"}, 0, "1 files found.\n0 replacements in 0 files.\n", ""},
    {{"-i", "HELLO", "bye", "@"}, 0, "1 files found.\n2 replacements in 1 files.\n", ""},
    {{"-v", "hello", "bye", "@/"}, 0, "@/a.txt: 2 replacements\n" + Report(1, 2, 1), ""},
    {{"-q", "hello", "bye", "@"}, 0, "", ""},
    {{"-n", "-j", "1", "hello", "bye", "@"}, 0, "1 files found.\n2 replacements in 1 files.\n", ""},
    {{"nothing", "bye", "@/empty"}, 0, "0 files found.\n0 replacements in 0 files.\n", ""},
    {{"--version"}, 0, "vornalt-cli 1.4.0.0\n", ""},
    {{"", "bye", "@"}, 2, "", "vornalt-cli: no find text given (FIND)\n"},
    {{"", "bye", ""}, 2, "", "vornalt-cli: no find text given (FIND)\n"},
    {{"--find-file", "@/.blocks/empty.bin", "bye", "@"},
     2,
     "",
     "vornalt-cli: no find text given ('@/.blocks/empty.bin' is empty)\n"},
    {{"hello", "bye", ""}, 2, "", "vornalt-cli: no folder given (PATH)\n"},
    {{"-m", "", "hello", "bye", "@"}, 2, "", "vornalt-cli: no file mask given (-m MASK)\n"},
    {{"-m", "sub/*.txt", "hello", "bye", "@"}, 2, "", "cannot hold a path separator"},
    {{"hello", "bye", "@/missing"}, 2, "", "vornalt-cli: '@/missing': no such folder\n"},
    {{"hello", "bye", "@/a.txt"}, 2, "", "vornalt-cli: '@/a.txt' is not a folder\n"},
    {{"hello", "bye", "@/" + std::string(kLongPathChars, 'x')},
     2,
     "",
     "PATH is longer than " + std::to_string(kLongPathChars - 1) + " characters"},
    {{"-e", "hel\\x00lo", "bye", "@"}, 2, "", "holds a NUL byte: it could never match"},
    {{"--find-file", "@/.blocks/nul.bin", "bye", "@"},
     2,
     "",
     "holds a NUL byte: it could never match"},
    {{"--find-file", "@/nope", "bye", "@"}, 2, "", "vornalt-cli: cannot read '@/nope'\n"},
    {{"-e", "hello\\", "bye", "@"}, 2, "", "FIND: a backslash ends the text"},
    {{"-e", "hello", "\\q", "@"}, 2, "", "REPLACE: unknown escape \\q"},
    {{std::string(2049, 'a'), "bye", "@"}, 2, "", "FIND is longer than 2048 bytes"},
    {{"--bogus", "hello", "bye", "@"}, 2, "", "unknown option '--bogus'\nUsage: vornalt-cli"},
    {{"hello", "bye"}, 2, "", "vornalt-cli: missing PATH\nUsage:"},
    {{"-j", "0", "hello", "bye", "@"}, 2, "", "invalid number of jobs '0'"},
    {{"-q", "-v", "hello", "bye", "@"}, 2, "", "exclude each other"},
};

// Replaces every '@' with root. Each search resumes after the inserted root, so an '@' inside root
// itself is never expanded again. With root "/tmp/q/t", "@/a.txt" becomes "/tmp/q/t/a.txt", and ""
// stays "" for the rows that pass an empty argument.
std::string Expand(std::string text, const std::string& root) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + root.size())) {
    text.replace(at, 1, root);
  }
  return text;
}

void MakeSmallTree(const fs::path& root) {
  WriteBytes(root / "a.txt", "hello world, hello\n");
  WriteBytes(root / "sub" / "b.txt", "hello\n");
  WriteBytes(root / "sub" / "n.md", "say hello\n");
  WriteBytes(root / ".hidden" / "c.txt", "hello\n");
  // The s suffix makes a std::string of all six bytes; a plain literal would stop at the NUL and
  // give only "hel".
  WriteBytes(root / ".blocks" / "nul.bin", "hel\0lo"s);
  WriteBytes(root / ".blocks" / "empty.bin", "");
  fs::create_directory(root / "empty");
}

// GoogleTest calls this to name a row in failure messages; each argument is cut to 40 characters
// so that the 2049-byte FIND and the long path stay readable.
void PrintTo(const ExitCase& c, std::ostream* out) {
  for (const std::string& arg : c.args) *out << "'" << arg.substr(0, 40) << "' ";
}

class ExitTable : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitTable, GivesExitCodeAndOutput) {
  const ExitCase& c = GetParam();
  TempDir tree;
  // Within a subfolder, so that a.txt and the rest are the tree's only content.
  const fs::path root = tree.root / "t";
  MakeSmallTree(root);
  const auto before = Snapshot(root);
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(Expand(arg, root.string()));
  const CliRun run = RunCli(args);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.out, Expand(c.out, root.string()));
  if (c.errContains.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(Expand(c.errContains, root.string())), std::string::npos) << run.err;
  }
  // Exit 2 means the run was refused, so the whole snapshot, modification times included, must
  // match the one taken before it.
  if (c.exitCode == 2) {
    EXPECT_EQ(Snapshot(root), before) << "bad usage must touch nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitTable, testing::ValuesIn(kExitCases));

// Checks only that each string occurs somewhere in stdout, in any order, and that the run exits 0
// with nothing on stderr.
TEST(Help, GoesToStdoutAndNamesEveryOption) {
  const CliRun run = RunCli({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  for (const char* option :
       {"Usage: vornalt-cli [OPTIONS] FIND REPLACE PATH", "--mask", "--recursive", "--ignore-case",
        "--dry-run", "--jobs", "--escapes", "--find-file", "--replace-file", "--quiet", "--verbose",
        "--exclude", "--binary", "UTF-8 character"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

// --- A generated tree: parallel runs, dry runs -------------------------------

constexpr const char* kNeedle = "Needle";

// A deterministic tree of folders and files, some with the needle (in both
// cases), some with a NUL byte before or after one, a few large enough to be
// processed one at a time.
void MakeTree(const fs::path& root) {
  // A fixed seed, so every run of the test builds the same tree and any failure repeats.
  uint32_t seed = 12345;
  // A linear congruential step on seed. The shift drops the low bits, whose cycles are shortest,
  // and the result lies in 0 to range - 1.
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  // "Need" followed by "le\t" joins into a needle across two pieces. The other cases of the word
  // must not match without -i, and CRLF and tab give mixed line endings.
  const std::string words[] = {"alpha ",  "beta\n", "gamma\r\n", "Needle", "needle",
                               "NEEDLE ", "Need",   "le\t",      "x"};
  for (int i = 0; i < 240; ++i) {
    fs::path folder = root;
    for (uint32_t depth = next(4); depth > 0; --depth) folder /= "d" + std::to_string(next(3));
    std::string content;
    const uint32_t pieces = next(60);
    for (uint32_t p = 0; p < pieces; ++p) content += words[next(9)];
    // Every 17th file, 15 of the 240, gets a NUL in its middle and so counts as binary; an empty
    // one would become the single NUL byte.
    if (i % 17 == 0) content.insert(content.size() / 2, 1, '\0');
    WriteBytes(folder / ("f" + std::to_string(i) + (i % 5 == 0 ? ".md" : ".txt")), content);
  }
  for (int i = 0; i < 3; ++i) {
    std::string big(17 << 20, 'b');
    // Each step overwrites 6 bytes, so the size stays 17 << 20. For i = 0 the needles sit at 4096
    // plus each whole MiB, 17 in all, the last at 4096 + 16 MiB.
    for (size_t at = 4096 * (i + 1); at + 6 < big.size(); at += 1 << 20) {
      big.replace(at, 6, kNeedle);
    }
    WriteBytes(root / "big" / ("big" + std::to_string(i) + ".txt"), big);
  }
}

// The tree is copied before either run so both start from identical bytes; both copies are then
// aged, so any rewrite changes a time.
TEST(GeneratedTree, OneJobAndFourJobsGiveTheSameBytesAndCounts) {
  TempDir work;
  MakeTree(work.root / "one");
  fs::copy(work.root / "one", work.root / "four", fs::copy_options::recursive);
  AgeFiles(work.root / "one");
  AgeFiles(work.root / "four");
  const auto before = Snapshot(work.root / "one");

  const CliRun one = RunCli({"-r", "-j", "1", kNeedle, "Pin\r\n", (work.root / "one").string()});
  const CliRun four = RunCli({"-r", "-j4", kNeedle, "Pin\r\n", (work.root / "four").string()});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(four.exitCode, 0) << four.err;
  // Without -v only the totals print, so the two outputs must be identical whatever order the jobs
  // finished in.
  EXPECT_EQ(one.out, four.out);

  uint32_t replacements = 0;
  uint32_t changed = 0;
  uint32_t binaries = 0;
  const auto afterOne = Snapshot(work.root / "one");
  const auto afterFour = Snapshot(work.root / "four");
  // Stops here if a file was added or lost, before at() below could throw on a missing name.
  ASSERT_EQ(afterOne.size(), before.size());
  for (const auto& [name, old] : before) {
    // Files holding a NUL byte are binary: found, and left alone.
    const bool binary = old.bytes.find('\0') != std::string::npos;
    binaries += binary;
    uint32_t count = 0;
    const std::string expected =
        binary ? old.bytes : ReferenceReplace(old.bytes, kNeedle, "Pin\r\n", count);
    EXPECT_EQ(afterOne.at(name).bytes, expected) << name;
    EXPECT_EQ(afterFour.at(name).bytes, expected) << name;
    // A file with nothing to replace, binaries included, must not be rewritten at all, so its
    // modification time stays the aged one.
    if (count == 0) {
      EXPECT_EQ(afterOne.at(name).mtimeNs, old.mtimeNs) << name << " rewritten without need";
      EXPECT_EQ(afterFour.at(name).mtimeNs, old.mtimeNs) << name << " rewritten without need";
    }
    replacements += count;
    changed += count > 0;
  }
  EXPECT_GT(changed, 20u);
  EXPECT_GT(binaries, 10u);
  EXPECT_EQ(one.out, Report(static_cast<uint32_t>(before.size()), replacements, changed) +
                         BinaryLine(binaries));
}

TEST(GeneratedTree, DryRunCountsButWritesNothing) {
  TempDir work;
  MakeTree(work.root);
  AgeFiles(work.root);
  const auto before = Snapshot(work.root);
  const CliRun dry = RunCli({"-n", "-r", "-i", "-v", "needle", "", work.root.string()});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(Snapshot(work.root), before);

  // The dry run gives no -j and the real run gives -j1, so their per-file lines may come out in
  // different orders.
  const CliRun real = RunCli({"-r", "-i", "-v", "-j1", "needle", "", work.root.string()});
  EXPECT_EQ(real.exitCode, 0) << real.err;
  // The dry run's lines are those of the real run, in some order.
  auto lines = [](const std::string& text) {
    std::multiset<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.insert(line);
    return result;
  };
  EXPECT_EQ(lines(dry.out), lines(real.out));
  EXPECT_NE(Snapshot(work.root), before);
}

// --- Blocks: escapes and block files -----------------------------------------

TEST(Blocks, EscapesOnlyWithDashE) {
  TempDir tree;
  const std::string content = "one\r\ntwo\tthree \\n literal\n";
  WriteBytes(tree.root / "a.txt", content);

  // Without -e the argument "\n" is two plain characters, so it matches the literal backslash-n
  // once and leaves the real line breaks alone.
  const CliRun literal = RunCli({"\\n", "[NL]", tree.root.string()});
  EXPECT_EQ(literal.out, Report(1, 1, 1));
  EXPECT_EQ(ReadBytes(tree.root / "a.txt"), "one\r\ntwo\tthree [NL] literal\n");

  // With -e, FIND decodes to one, CR, LF, two and a tab, and REPLACE decodes to 1, a NUL, 2 and
  // one backslash; REPLACE may hold a NUL although FIND may not.
  const CliRun escaped = RunCli({"-e", "one\\r\\ntwo\\x09", "1\\x002\\\\", tree.root.string()});
  EXPECT_EQ(escaped.exitCode, 0) << escaped.err;
  EXPECT_EQ(escaped.out, Report(1, 1, 1));
  // In the expected text "\0002" is an octal NUL followed by '2', since an octal escape takes at
  // most three digits.
  EXPECT_EQ(ReadBytes(tree.root / "a.txt"), "1\0002\\three [NL] literal\n"s);
}

// The find file's last line break is part of the text, so of the two first\nsecond in a.txt only
// the one followed by a line break matches, giving 1 replacement. The replace file's NUL and CRLF
// are written byte for byte.
TEST(Blocks, BlockFilesAreTakenWholeWithTheirLastLineBreak) {
  TempDir tree;
  WriteBytes(tree.root / "blocks" / "find", "first\nsecond\n");
  WriteBytes(tree.root / "blocks" / "replace", "X\0Y\r\n"s);
  WriteBytes(tree.root / "data" / "a.txt", "first\nsecond\nthen first\nsecond");
  const CliRun run =
      RunCli({"--find-file", (tree.root / "blocks" / "find").string(), "--replace-file",
              (tree.root / "blocks" / "replace").string(), (tree.root / "data").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, Report(1, 1, 1));
  EXPECT_EQ(ReadBytes(tree.root / "data" / "a.txt"), "X\0Y\r\nthen first\nsecond"s);
}

// --- A file that cannot be rewritten ------------------------------------------

// Makes a file immutable for as long as it lives; even root cannot write it.
struct Immutable {
  std::string path;
  // False when chattr failed; the test then skips.
  bool made;
  explicit Immutable(const fs::path& file) : path(file.string()) {
    made = std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
  }
  ~Immutable() { std::system(("chattr -i '" + path + "' 2>/dev/null").c_str()); }
};

TEST(Failures, AnImmutableFileGivesExitOneIsNamedAndStaysUntouched) {
  TempDir tree;
  WriteBytes(tree.root / "locked.txt", "keep this old text\n");
  WriteBytes(tree.root / "open.txt", "old text\n");
  AgeFiles(tree.root);
  const auto before = Snapshot(tree.root);
  // Declared after tree, so it is destroyed first and the file is unlocked before TempDir removes
  // the folder.
  Immutable lock(tree.root / "locked.txt");
  if (!lock.made) GTEST_SKIP() << "chattr +i is refused on " << tree.root << ": cannot test";

  for (const char* jobs : {"-j1", "-j2"}) {
    WriteBytes(tree.root / "open.txt", "old text\n");
    const CliRun run = RunCli({jobs, "old", "new", tree.root.string()});
    EXPECT_EQ(run.exitCode, 1) << jobs;
    // Both files are found, but only open.txt is counted, so a file that could not be written adds
    // nothing to the totals.
    EXPECT_EQ(run.out, Report(2, 1, 1)) << jobs;
    EXPECT_NE(run.err.find((tree.root / "locked.txt").string() + ": "), std::string::npos)
        << run.err;
    // Compares bytes and time together, so even a rewrite with unchanged bytes would show.
    EXPECT_EQ(Snapshot(tree.root).at("locked.txt"), before.at("locked.txt")) << jobs;
    EXPECT_EQ(ReadBytes(tree.root / "open.txt"), "new text\n") << jobs;
  }
}

}  // namespace
