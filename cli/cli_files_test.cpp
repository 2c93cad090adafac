// Which files the real vornalt-cli takes: binary files left alone or searched
// whole, several masks and exclusions with UTF-8 names, trees deeper and
// paths longer than the Windows program's limits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run_test_support.h"
#include "common/types.h"

namespace {

using namespace std::string_literals;

// A set ignores order and duplicates, so callers also compare sizes.
std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// --- Binary files ----------------------------------------------------------------

struct BinaryCase {
  std::vector<std::string> options;
  std::string out;  // "@" stands for the root
  bool binariesChanged;
  bool textChanged;
};

// Split because "\x7fE" would read as one hex escape; the s suffix keeps the embedded NULs.
const std::string kElf =
    "\x7f"
    "ELF\0\0foo"s;
const std::string kArchive = "foo\0foo"s;

// With --binary every file changes: one foo each in three files and two in arch.gz give 5
// replacements in 4 files. Without it only text.txt changes. With -n the files stay as they were,
// though the report lines match the runs that change them.
const BinaryCase kBinaryCases[] = {
    {{}, Report(4, 1, 1) + BinaryLine(3), false, true},
    {{"-j4"}, Report(4, 1, 1) + BinaryLine(3), false, true},
    {{"-n"}, Report(4, 1, 1) + BinaryLine(3), false, false},
    {{"-q"}, "", false, true},
    {{"-v", "-j1"},
     "@/elf.bin: binary file, left alone\n@/nul-end.txt: binary file, left alone\n"
     "@/text.txt: 1 replacements\n@/sub/arch.gz: binary file, left alone\n" +
         Report(4, 1, 1) + BinaryLine(3),
     false,
     true},
    {{"--binary"}, Report(4, 5, 4), true, true},
    {{"--binary", "-j4", "-i"}, Report(4, 5, 4), true, true},
    {{"--binary", "-n"}, Report(4, 5, 4), false, false},
};

// Each case gets a fresh tree, so one case's changes cannot reach the next.
TEST(BinaryFiles, AreLeftAloneUnlessAskedAndSaidSo) {
  for (const BinaryCase& c : kBinaryCases) {
    TempDir tree;
    WriteBytes(tree.root / "text.txt", "foo\n");
    WriteBytes(tree.root / "elf.bin", kElf);
    WriteBytes(tree.root / "nul-end.txt", "foo\0"s);
    WriteBytes(tree.root / "sub" / "arch.gz", kArchive);
    std::vector<std::string> args = c.options;
    for (const std::string& arg : {"-r"s, "foo"s, "bar"s, tree.root.string()}) args.push_back(arg);
    const CliRun run = RunCli(args);
    const std::string what = testing::PrintToString(c.options);
    EXPECT_EQ(run.exitCode, 0) << what << run.err;
    EXPECT_EQ(run.err, "") << what;
    std::string out = c.out;
    // Every "@" in the expected output becomes the tree's root path.
    for (size_t at = out.find('@'); at != std::string::npos; at = out.find('@', at)) {
      out.replace(at, 1, tree.root.string());
    }
    // -v names files as they are done; the walk's order is the listing's.
    EXPECT_EQ(Lines(run.out), Lines(out)) << what;
    // The size check catches a repeated line that the set comparison would hide.
    EXPECT_EQ(run.out.size(), out.size()) << what;
    EXPECT_EQ(ReadBytes(tree.root / "text.txt"), c.textChanged ? "bar\n" : "foo\n") << what;
    EXPECT_EQ(ReadBytes(tree.root / "elf.bin"), c.binariesChanged ? "\x7f"
                                                                    "ELF\0\0bar"s
                                                                  : kElf)
        << what;
    EXPECT_EQ(ReadBytes(tree.root / "nul-end.txt"), c.binariesChanged ? "bar\0"s : "foo\0"s)
        << what;
    // Both occurrences in arch.gz change, either side of the NUL.
    EXPECT_EQ(ReadBytes(tree.root / "sub" / "arch.gz"), c.binariesChanged ? "bar\0bar"s : kArchive)
        << what;
  }
}

// --- Masks and exclusions ---------------------------------------------------------

struct FilterCase {
  std::vector<std::string> options;
  std::set<std::string> changed;
};

// ".hidden.c" changes in no case, not even with the mask ".*", so hidden files are skipped
// whatever the mask.
const char* const kNames[] = {"a.c",
                              "b.h",
                              "c.txt",
                              "r\xC3\xA9sum\xC3\xA9.txt",
                              "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
                              "node_modules/x.c",
                              "build/y.h",
                              "src/z.c",
                              "src/app.min.js",
                              "src/app.js",
                              ".hidden.c"};

const FilterCase kFilterCases[] = {
    {{},
     {"a.c", "b.h", "c.txt", "r\xC3\xA9sum\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
      "node_modules/x.c", "build/y.h", "src/z.c", "src/app.min.js", "src/app.js"}},
    {{"-m", "*.c", "-m", "*.h"}, {"a.c", "b.h", "node_modules/x.c", "build/y.h", "src/z.c"}},
    {{"-m", "*.c", "--mask=*.h", "-x", "node_modules", "--exclude", "build"},
     {"a.c", "b.h", "src/z.c"}},
    {{"-m", "r?sum?.txt", "-m", "???.txt"},
     {"r\xC3\xA9sum\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"}},
    {{"-m", "*.js", "-x", "*.min.js"}, {"src/app.js"}},
    {{"-x", "*.*"}, {}},
    {{"-m", ".*", "-m", "*.c", "-x", "SRC"}, {"a.c", "node_modules/x.c"}},
};

TEST(Filters, SeveralMasksAndExclusionsCombined) {
  for (const FilterCase& c : kFilterCases) {
    TempDir tree;
    for (const char* name : kNames) WriteBytes(tree.root / name, "foo\n");
    std::vector<std::string> args = c.options;
    for (const std::string& arg : {"-r"s, "foo"s, "bar"s, tree.root.string()}) args.push_back(arg);
    const CliRun run = RunCli(args);
    const std::string what = testing::PrintToString(c.options);
    EXPECT_EQ(run.exitCode, 0) << what << run.err;
    const auto size = static_cast<uint32_t>(c.changed.size());
    // Each file holds one foo, so the found, replacement and changed counts all equal the number
    // of changed files.
    EXPECT_EQ(run.out, Report(size, size, size)) << what;
    for (const char* name : kNames) {
      EXPECT_EQ(ReadBytes(tree.root / name), c.changed.contains(name) ? "bar\n" : "foo\n")
          << what << " " << name;
    }
  }
}

TEST(Filters, AnEmptyOrPathLikePatternIsBadUsage) {
  TempDir tree;
  WriteBytes(tree.root / "a.c", "foo\n");
  // One empty mask among valid ones is refused, and so is a mask or exclusion holding a separator.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-m", "*.c", "-m", ""}, "vornalt-cli: no file mask given (-m MASK)\n"},
      {{"-x", ""}, "vornalt-cli: an exclusion (-x) is empty\n"},
      {{"-x", "src/z.c"},
       "vornalt-cli: an exclusion names files, not folders: it cannot hold a path separator\n"},
      {{"-m", "*.c", "-m", "a/*.c"},
       "vornalt-cli: the mask names files, not folders: it cannot hold a path separator\n"},
  };
  for (const auto& [options, err] : cases) {
    std::vector<std::string> args = options;
    for (const std::string& arg : {"foo"s, "bar"s, tree.root.string()}) args.push_back(arg);
    const CliRun run = RunCli(args);
    // Exit code 2 for bad usage, and the file is left untouched.
    EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(options);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(ReadBytes(tree.root / "a.c"), "foo\n");
  }
}

// --- Deep trees and long paths --------------------------------------------------

// With the open files of a default session (1,024), one job and several: a
// walk that held a folder open per level could not go half as deep.
TEST(DeepTrees, TwoThousandFoldersDeep) {
  for (const char* jobs : {"-j1", "-j4"}) {
    TempDir tree;
    fs::path folder = tree.root;
    // One f.txt per level gives 2000 files to change.
    for (int level = 0; level < 2000; ++level) {
      WriteBytes(folder / "f.txt", "foo\n");
      folder /= "d";
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << level;
    }
    CliSetting limited;
    limited.openFiles = 1024;
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = RunCli({"-r", jobs, "foo", "bar", tree.root.string()}, limited);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << "[ MEASURED ] vornalt-cli " << jobs << " on 2000 levels: " << took.count()
              << " s\n";
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, Report(2000, 2000, 2000)) << jobs;
    // After the loop, folder is the innermost empty "d", and its parent holds the deepest f.txt.
    EXPECT_EQ(ReadBytes(folder.parent_path() / "f.txt"), "bar\n");
  }
}

// A file whose path is the system's limit exactly is processed, one a byte
// longer is named and left alone, however PATH is written: absolute,
// relative, ".", or through a short link.
TEST(DeepTrees, PathsUpToTheSystemsLimitWhateverFormPathHas) {
  TempDir work;
  const fs::path root = work.root / "tree";
  fs::create_directory(root);
  const std::string fits = WriteDeepFile(root, kLongPathChars, "foo\n");
  const std::string over = WriteDeepFile(root, kLongPathChars + 1, "foo\n");
  // An empty string means the deep file could not be made.
  ASSERT_NE(fits, "");
  ASSERT_NE(over, "");
  // The link gives the last form, a short path into the same tree.
  fs::create_directory_symlink(root, work.root / "l");
  struct Form {
    std::string path;
    fs::path directory;
  };
  // Each form pairs PATH as typed with the folder the program runs in; an empty folder leaves the
  // default.
  const Form forms[] = {{root.string(), {}},
                        {"tree", work.root},
                        {".", root},
                        {"../tree/", root},
                        {(work.root / "l").string(), {}}};
  for (const Form& form : forms) {
    // The earlier run changed this file, so it is written again before each form.
    WriteDeepFile(root, kLongPathChars, "foo\n");
    CliSetting in;
    in.directory = form.directory;
    const CliRun run = RunCli({"-r", "foo", "bar", form.path}, in);
    // Exit code 1: the file that fits is changed while the one a byte longer is named and left
    // alone.
    EXPECT_EQ(run.exitCode, 1) << form.path << run.err;
    EXPECT_EQ(run.out, Report(1, 1, 1)) << form.path;
    // Only the last name, with its slash, is looked for, because the printed prefix depends on how
    // PATH was written.
    const std::string name = over.substr(over.rfind('/'));
    EXPECT_NE(run.err.find(name + ": its path is longer than 4096 characters; left alone"),
              std::string::npos)
        << form.path << run.err;
  }
}

}  // namespace
