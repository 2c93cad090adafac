// Pattern jobs over real files: one table of patterns, templates and texts
// run through the careful job with one parallel job and several, and the
// literal job's whole words beside them.
#include "engine/pattern_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/job.h"
#include "engine/replace_job_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

using namespace std::string_literals;

// Builds the large inputs below, such as a million copies of "ab." for the dense case.
std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// One row of the table: the same content goes into two files, and each must end up as expected
// with replacements matches in it.
struct PatternCase {
  const char* what;
  std::string content;
  std::string find;
  std::string replace;
  PatternOptions options;
  std::string expected;  // the file afterwards
  uint32_t replacements;
};

// The default options with one of them set.
PatternOptions With(bool PatternOptions::*option) {
  PatternOptions options;
  options.*option = true;
  return options;
}

// Cases on line ends, groups, case conversion, empty matches, invalid UTF-8 and NUL, plus three
// large texts whose edits are dense or far apart; a row that fails to compile is a test failure
// and is skipped.
const PatternCase kCases[] = {
    {"$ before CR LF", "one\r\ntwo\r\n", "o$", "0", {}, "one\r\ntw0\r\n", 1},
    {"$ at LF, CR and the end", "a1\nb1\rc1", "1$", "!", {}, "a!\nb!\rc!", 3},
    {". eats no CR", "ab\r\ncd", "b.", "X", {}, "ab\r\ncd", 0},
    {"-s: . eats the CR", "ab\r\ncd", "b.", "X", With(&PatternOptions::dotAll), "aX\ncd", 1},
    {"^ at every line start", "a\nb\r\nc\rd", "^", "> ", {}, "> a\n> b\r\n> c\r> d", 4},
    {"$1abc is group 1 then abc", "v12 v3", "v(\\d+)", "$1abc", {}, "12abc 3abc", 2},
    {"${1}abc", "v12", "v(\\d+)", "${1}abc", {}, "12abc", 1},
    {"named group", "2024-05", "(?<y>\\d+)-(?<m>\\d+)", "${m}/${y}", {}, "05/2024", 1},
    {"a group that took no part is empty", "a1 b", "([a-z])(\\d)?", "[$2]", {}, "[1] []", 2},
    {"$$ and escapes", "x", "x", "$$\\t\\\\\\n", {}, "$\t\\\n", 1},
    {"\\U$1", "hello world", "(\\w+) (\\w+)", "\\U$1\\E $2", {}, "HELLO world", 1},
    {"\\u and \\L", "hello WORLD", "(\\w+) (\\w+)", "\\u$1 \\L$2", {}, "Hello world", 1},
    {"Unicode case", "\u00e9lan \u00e7a", "(\\w+)", "\\U$1", {}, "\u00c9LAN \u00c7A", 2},
    {"lookbehind", "price: 10, cost: 20", "(?<=cost: )\\d+", "X", {}, "price: 10, cost: X", 1},
    {"lookahead", "foo1 foo2", "foo(?=2)", "bar", {}, "foo1 bar2", 1},
    {"x* over abc", "abc", "x*", "-", {}, "-a-b-c-", 4},
    {"x* over xab", "xab", "x*", "-", {}, "--a-b-", 4},
    {"no empty match inside CR LF", "a\r\nb", "x*", "-", {}, "-a-\r\n-b-", 4},
    {"each match once", "aaa", "a", "aa", {}, "aaaaaa", 3},
    {"invalid UTF-8 never matches", "caf\xE9 caf\xC3\xA9", "caf.", "X", {}, "caf\xE9 X", 1},
    {"--bytes: . is one byte", "caf\xE9 caf\xC3\xA9", "caf.", "X", With(&PatternOptions::bytes),
     "X X\xA9", 2},
    {"--bytes: \\xE9", "caf\xE9 caf\xC3\xA9", "caf\\xE9", "X", With(&PatternOptions::bytes),
     "X caf\xC3\xA9", 1},
    {"-i folds Unicode", "\u00c9COLE \u00e9cole", "\u00e9cole", "X",
     With(&PatternOptions::ignoreCase), "X X", 2},
    {"-w", "cat concat cat_ cat.", "cat", "dog", With(&PatternOptions::wholeWords),
     "dog concat cat_ dog.", 2},
    {"-w with classes", "a1 22 b33", "\\d+", "N", With(&PatternOptions::wholeWords), "a1 N b33", 1},
    {"ASCII text, a pattern only UTF-8 compiles", "abc", "[a\\x{100}]", "X", {}, "Xbc", 1},
    {"ASCII text, a template beyond ASCII", "x", "x", "\\U\u00e9$0", {}, "\u00c9X", 1},
    {"searched up to the first NUL", "foo\0foo"s, "foo", "bar", {}, "bar\0foo"s, 1},
    {"dense: edits beyond the held room",
     Repeat("ab.", 1000000),
     "(a)(b)",
     "$2$1",
     {},
     Repeat("ba.", 1000000),
     1000000},
    {"edits far apart and long, held",
     Repeat(std::string(200, 'x') + "a" + std::string(300, 'b'), 3),
     "a(b+)",
     "<$1>",
     {},
     Repeat(std::string(200, 'x') + "<" + std::string(300, 'b') + ">", 3),
     3},
    {"edits far apart and long, constant template",
     Repeat(std::string(200, 'x') + "a" + std::string(300, 'b'), 3),
     "ab+",
     "Z",
     {},
     Repeat(std::string(200, 'x') + "Z", 3),
     3},
};

// Options for a recursive run over the whole temporary tree with the given number of parallel
// jobs; find or pattern is set by the caller.
JobOptions Options(const TempTree& tree, uint32_t jobs) {
  JobOptions options;
  options.root = tree.Root();
  options.recursive = true;
  options.jobs = jobs;
  return options;
}

// A failed compile is recorded as a test failure with its problem and returned as null, which the
// callers skip or assert on.
std::shared_ptr<const PatternJob> Compiled(const std::string& find, const std::string& replace,
                                           const PatternOptions& options) {
  std::string problem;
  auto job = MakePatternJob(find, replace, options, problem);
  EXPECT_NE(job, nullptr) << problem;
  return job;
}

TEST(PatternJob, EveryCaseWithOneJobAndMany) {
  // Each row runs once with a single job and once with four, so the two files may be handled in
  // parallel.
  for (const uint32_t jobs : {1u, 4u}) {
    for (const PatternCase& c : kCases) {
      TempTree tree;
      // Two identical files, so the counters must double and both files must match the
      // expectation.
      tree.Write("a.txt", c.content);
      tree.Write("b.txt", c.content);
      JobOptions options = Options(tree, jobs);
      options.pattern = Compiled(c.find, c.replace, c.options);
      if (options.pattern == nullptr) continue;
      const JobResult result = ReplaceJob(options, nullptr).Run();
      EXPECT_EQ(tree.Read("a.txt"), c.expected) << c.what << " -j" << jobs;
      EXPECT_EQ(tree.Read("b.txt"), c.expected) << c.what << " -j" << jobs;
      // A row with no match changes neither file; otherwise both change.
      const uint32_t changed = c.replacements == 0 ? 0 : 2;
      // Expected counters: two files, then the changed ones, then twice the per-file replacements;
      // "each match once" gives 2, 2, 6.
      EXPECT_EQ(result.counters, (JobCounters{2, changed, 2 * c.replacements}))
          << c.what << " -j" << jobs;
      EXPECT_EQ(result.problems, 0u) << c.what;
    }
  }
}

TEST(PatternJob, AFileThatHitsTheMatchLimitIsLeftUntouchedAndNamed) {
  TempTree tree;
  // On the second line (a+)+ can split the 40000 a's in countless ways, each tried before $ fails
  // at the !, so the match limit is reached; the first line "ab" costs little.
  const std::string costly = "ab\n" + std::string(40000, 'a') + "!";
  tree.Write("costly.txt", costly);
  tree.AgeFile("costly.txt");
  // Taken before the run so that any rewrite, even of the same bytes, shows in the time.
  const auto before = tree.Modified("costly.txt");
  tree.Write("fine.txt", "aa\n");
  JobOptions options = Options(tree, 1);
  options.pattern = Compiled("(a+)+$", "X", {});
  std::vector<std::string> named;
  const auto onEvent = [&named](const JobEvent& event) {
    if (IsProblem(event.outcome)) {
      named.push_back(std::string(event.path) + ": " + std::string(event.reason));
    }
  };
  const JobResult result = ReplaceJob(options, onEvent).Run();
  EXPECT_EQ(tree.Read("costly.txt"), costly);
  EXPECT_EQ(tree.Modified("costly.txt"), before);
  EXPECT_EQ(tree.Read("fine.txt"), "X\n");
  // Both files are counted, only fine.txt changed, with its one replacement; the costly file is
  // the one problem.
  EXPECT_EQ(result.counters, (JobCounters{2, 1, 1}));
  EXPECT_EQ(result.problems, 1u);
  EXPECT_EQ(named, std::vector<std::string>{tree.Path("costly.txt") +
                                            ": pattern too costly for this file: match limit; "
                                            "left alone"});
}

TEST(PatternJob, AHigherMatchLimitLetsTheCostlyFileThrough) {
  TempTree tree;
  // On the first line the 16 a's before the ! split in 2^15 ways, tried before $ fails; a limit of
  // 1000 stops that, while the default lets the search end and reach "aa" on the next line.
  tree.Write("costly.txt", std::string(16, 'a') + "!\naa");
  PatternOptions low;
  low.matchLimit = 1000;
  JobOptions options = Options(tree, 1);
  options.pattern = Compiled("(a+)+$", "X", low);
  EXPECT_EQ(ReplaceJob(options, nullptr).Run().problems, 1u);
  options.pattern = Compiled("(a+)+$", "X", {});
  const JobResult result = ReplaceJob(options, nullptr).Run();
  EXPECT_EQ(result.problems, 0u);
  EXPECT_EQ(tree.Read("costly.txt"), std::string(16, 'a') + "!\nX");
}

// Without a pattern, find and replace are plain bytes: a.b* does not match axbb, and $1 is
// inserted as written.
TEST(LiteralJob, MetacharactersAreLiteralWithoutAPattern) {
  TempTree tree;
  tree.Write("a.txt", "a.b* axbb a.b*");
  JobOptions options = Options(tree, 1);
  options.find = "a.b*";
  options.replace = "$1";
  const JobResult result = ReplaceJob(options, nullptr).Run();
  EXPECT_EQ(tree.Read("a.txt"), "$1 axbb $1");
  EXPECT_EQ(result.counters, (JobCounters{1, 1, 2}));
}

struct WordCase {
  const char* what;
  std::string content;
  std::string find;
  bool caseSensitive;
  std::string expected;
};

// Word bytes here include letters, _ and every byte above 0x7F, so é in UTF-8 joins caf into one
// word; a find that starts with a non-word byte needs a word byte before it.
const WordCase kWordCases[] = {
    {"whole words only", "cat concat cat_ cat. cats", "cat", true, "dog concat cat_ dog. cats"},
    {"at the edges", "cat", "cat", true, "dog"},
    {"a non-word edge needs a word beside it", "a-x -x", "-x", true, "adog -x"},
    {"bytes above 0x7F are word bytes", "caf\xC3\xA9 caf", "caf", true, "caf\xC3\xA9 dog"},
    {"an overlapping whole word is found", "xa a a", "a a", true, "xa dog"},
    {"folded", "Cat CAT concat", "cat", false, "dog dog concat"},
};

// Every row replaces with dog in a single file, with one job.
TEST(LiteralJob, WholeWords) {
  for (const WordCase& c : kWordCases) {
    TempTree tree;
    tree.Write("a.txt", c.content);
    JobOptions options = Options(tree, 1);
    options.find = c.find;
    options.replace = "dog";
    options.caseSensitive = c.caseSensitive;
    options.wholeWords = true;
    ReplaceJob(options, nullptr).Run();
    EXPECT_EQ(tree.Read("a.txt"), c.expected) << c.what;
  }
}

struct LiteralCase {
  const char* find;
  const char* replace;
  PatternOptions options;
  bool literal;
};

// Only plain characters with a constant template act as literals: \t and $$ in REPLACE still give
// fixed text, while $0, \U, a metacharacter, an escape in FIND, -i or -w each rule it out.
const LiteralCase kLiteralCases[] = {
    {"QuillLegacyWidget", "X", {}, true},
    {"caf\u00e9 \u20ac", "a\\tb$$", {}, true},
    {"a.b", "X", {}, false},
    {"a\\d", "X", {}, false},
    {"(a)", "X", {}, false},
    {"word", "$0", {}, false},
    {"word", "\\Ux", {}, false},
    {"word", "X", With(&PatternOptions::ignoreCase), false},
    {"word", "X", With(&PatternOptions::wholeWords), false},
};

TEST(PatternJob, PlainCharactersWithAConstantTemplateActAsALiteral) {
  for (const LiteralCase& c : kLiteralCases) {
    const auto job = Compiled(c.find, c.replace, c.options);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(ActsAsLiteral(c.find, c.options, *job), c.literal) << c.find << " " << c.replace;
  }
}

// Where the two could part: bytes that are not UTF-8 around and inside
// characters, line ends, a NUL.
TEST(PatternJob, APatternThatActsAsALiteralFindsWhatTheBlockMatcherFinds) {
  // Bytes that are not UTF-8 next to and inside characters, a lone lead byte, CR LF and text after
  // a NUL, where a pattern job and a literal one could differ.
  const std::string text =
      "\xE2\xC3\xA9 caf\xC3\xA9\r\n\xF0\x9F\xC3\xA9\xA9\xC3 caf\xC3\xA9\xC3\xA9!\0caf\xC3\xA9"s;
  for (const std::string find : {"\xC3\xA9", "caf\xC3\xA9", "\r\n", "!"}) {
    TempTree pattern;
    TempTree literal;
    pattern.Write("a.txt", text);
    literal.Write("a.txt", text);
    JobOptions options = Options(pattern, 1);
    // The same find runs once compiled as a pattern with a constant template and once as a literal
    // job, each on its own copy of the text.
    options.pattern = Compiled(find, "<>", {});
    const JobResult patternResult = ReplaceJob(options, nullptr).Run();
    options = Options(literal, 1);
    options.find = find;
    options.replace = "<>";
    const JobResult literalResult = ReplaceJob(options, nullptr).Run();
    // Both the rewritten file and the counters must agree.
    EXPECT_EQ(pattern.Read("a.txt"), literal.Read("a.txt")) << find;
    EXPECT_EQ(patternResult.counters, literalResult.counters) << find;
  }
}

}  // namespace
