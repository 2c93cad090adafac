// Pattern jobs over real files: one table of patterns, templates and texts
// run through the careful job with one parallel job and several, and the
// literal job's whole words beside them.
#include "engine/pattern_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/job.h"
#include "engine/temp_tree.h"

namespace {

using namespace std::string_literals;

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct PatternCase {
  const char* what;
  std::string content;
  std::string find;
  std::string replace;
  PatternOptions options;
  std::string expected;  // the file afterwards
  uint32_t replacements;
};

PatternOptions Caseless() {
  PatternOptions options;
  options.ignoreCase = true;
  return options;
}

PatternOptions DotAll() {
  PatternOptions options;
  options.dotAll = true;
  return options;
}

PatternOptions Words() {
  PatternOptions options;
  options.wholeWords = true;
  return options;
}

PatternOptions Bytes() {
  PatternOptions options;
  options.bytes = true;
  return options;
}

const PatternCase kCases[] = {
    {"$ before CR LF", "one\r\ntwo\r\n", "o$", "0", {}, "one\r\ntw0\r\n", 1},
    {"$ at LF, CR and the end", "a1\nb1\rc1", "1$", "!", {}, "a!\nb!\rc!", 3},
    {". eats no CR", "ab\r\ncd", "b.", "X", {}, "ab\r\ncd", 0},
    {"-s: . eats the CR", "ab\r\ncd", "b.", "X", DotAll(), "aX\ncd", 1},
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
    {"--bytes: . is one byte", "caf\xE9 caf\xC3\xA9", "caf.", "X", Bytes(), "X X\xA9", 2},
    {"--bytes: \\xE9", "caf\xE9 caf\xC3\xA9", "caf\\xE9", "X", Bytes(), "X caf\xC3\xA9", 1},
    {"-i folds Unicode", "\u00c9COLE \u00e9cole", "\u00e9cole", "X", Caseless(), "X X", 2},
    {"-w", "cat concat cat_ cat.", "cat", "dog", Words(), "dog concat cat_ dog.", 2},
    {"-w with classes", "a1 22 b33", "\\d+", "N", Words(), "a1 N b33", 1},
    {"searched up to the first NUL", "foo\0foo"s, "foo", "bar", {}, "bar\0foo"s, 1},
    {"dense: edits beyond the held room",
     Repeat("ab.", 300000),
     "(a)(b)",
     "$2$1",
     {},
     Repeat("ba.", 300000),
     300000},
};

JobOptions Options(const TempTree& tree, uint32_t jobs) {
  JobOptions options;
  options.root = tree.Root();
  options.recursive = true;
  options.jobs = jobs;
  return options;
}

std::shared_ptr<const PatternJob> Compiled(const std::string& find, const std::string& replace,
                                           const PatternOptions& options) {
  std::string problem;
  auto job = MakePatternJob(find, replace, options, problem);
  EXPECT_NE(job, nullptr) << problem;
  return job;
}

TEST(PatternJob, EveryCaseWithOneJobAndMany) {
  for (const uint32_t jobs : {1u, 4u}) {
    for (const PatternCase& c : kCases) {
      TempTree tree;
      tree.Write("a.txt", c.content);
      tree.Write("b.txt", c.content);
      JobOptions options = Options(tree, jobs);
      options.pattern = Compiled(c.find, c.replace, c.options);
      if (options.pattern == nullptr) continue;
      const JobResult result = ReplaceJob(options, nullptr).Run();
      EXPECT_EQ(tree.Read("a.txt"), c.expected) << c.what << " -j" << jobs;
      EXPECT_EQ(tree.Read("b.txt"), c.expected) << c.what << " -j" << jobs;
      const uint32_t changed = c.replacements == 0 ? 0 : 2;
      EXPECT_EQ(result.counters, (JobCounters{2, changed, 2 * c.replacements}))
          << c.what << " -j" << jobs;
      EXPECT_EQ(result.problems, 0u) << c.what;
    }
  }
}

struct Recorded {
  std::vector<std::string> paths;
  std::vector<FileOutcome> outcomes;
  std::vector<std::string> reasons;
};

JobEventHandler RecordInto(Recorded& recorded) {
  return [&recorded](const JobEvent& event) {
    recorded.paths.emplace_back(event.path);
    recorded.outcomes.push_back(event.outcome);
    recorded.reasons.emplace_back(event.reason);
  };
}

TEST(PatternJob, AFileThatHitsTheMatchLimitIsLeftUntouchedAndNamed) {
  TempTree tree;
  const std::string costly = "ab\n" + std::string(40000, 'a') + "!";
  tree.Write("costly.txt", costly);
  tree.AgeFile("costly.txt");
  const auto before = tree.Modified("costly.txt");
  tree.Write("fine.txt", "aa\n");
  JobOptions options = Options(tree, 1);
  options.pattern = Compiled("(a+)+$", "X", {});
  Recorded recorded;
  const JobResult result = ReplaceJob(options, RecordInto(recorded)).Run();
  EXPECT_EQ(tree.Read("costly.txt"), costly);
  EXPECT_EQ(tree.Modified("costly.txt"), before);
  EXPECT_EQ(tree.Read("fine.txt"), "X\n");
  EXPECT_EQ(result.counters, (JobCounters{2, 1, 1}));
  EXPECT_EQ(result.problems, 1u);
  ASSERT_EQ(recorded.outcomes.size(), 2u);
  const size_t costlyAt = recorded.outcomes[0] == FileOutcome::PatternStopped ? 0 : 1;
  EXPECT_EQ(recorded.outcomes[costlyAt], FileOutcome::PatternStopped);
  EXPECT_EQ(recorded.paths[costlyAt], tree.Path("costly.txt"));
  EXPECT_EQ(recorded.reasons[costlyAt],
            "pattern too costly for this file: match limit; left alone");
}

TEST(PatternJob, AHigherMatchLimitLetsTheCostlyFileThrough) {
  TempTree tree;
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

const WordCase kWordCases[] = {
    {"whole words only", "cat concat cat_ cat. cats", "cat", true, "dog concat cat_ dog. cats"},
    {"at the edges", "cat", "cat", true, "dog"},
    {"a non-word edge needs a word beside it", "a-x -x", "-x", true, "adog -x"},
    {"bytes above 0x7F are word bytes", "caf\xC3\xA9 caf", "caf", true, "caf\xC3\xA9 dog"},
    {"an overlapping whole word is found", "xa a a", "a a", true, "xa dog"},
    {"folded", "Cat CAT concat", "cat", false, "dog dog concat"},
};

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

}  // namespace
