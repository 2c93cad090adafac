// The job of the command line and the desktop program over real trees: the
// bytes and counts of the careful rewrite, with one job and several, and
// what happens when another program writes a file in the middle of it.
#include "engine/job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/careful_rewrite.h"
#include "engine/other_program_test_support.h"
#include "engine/pattern_job.h"
#include "engine/replace_job_test_support.h"
#include "engine/replace_reference_test_support.h"
#include "fs/temp_tree_test_support.h"

namespace {

using namespace std::string_literals;

// Builds the text with one allocation and appends the piece `times` times; for example,
// Repeat("foo.", 700000) gives 2,800,000 bytes, which runs across several 1 MiB buffers.
std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The job is recursive, so the files under "sub" are reached too, and the masks keep their
// default, so every file of the tree is searched.
JobOptions Options(const TempTree& tree, std::string find, std::string replace, uint32_t jobs) {
  JobOptions options;
  options.root = tree.Root();
  options.find = std::move(find);
  options.replace = std::move(replace);
  options.recursive = true;
  options.jobs = jobs;
  return options;
}

// The vectors run in parallel: one entry per event, in the order the handler was called, with the
// path and reason copied into owned strings.
struct Recorded {
  std::vector<std::string> paths;
  std::vector<FileOutcome> outcomes;
  std::vector<std::string> reasons;
};

// The handler holds `recorded` by reference, so `recorded` must outlive the job's run. Events come
// one at a time, so the handler takes no lock.
JobEventHandler RecordInto(Recorded& recorded) {
  return [&recorded](const JobEvent& event) {
    recorded.paths.emplace_back(event.path);
    recorded.outcomes.push_back(event.outcome);
    recorded.reasons.emplace_back(event.reason);
  };
}

struct ContentCase {
  const char* what;
  std::string content;
  std::string find;
  std::string replace;
};

// Buffers of 1 MiB: the dense and long cases cross them in every way.
const ContentCase kContents[] = {
    {"grows", "foo bar foo\n", "foo", "foobar"},
    {"shrinks", "foobar foobar tail\n", "foobar", "x"},
    {"same length", "abc abc abc", "abc", "xyz"},
    {"to nothing", "foofoofoo", "foo", ""},
    {"stops at NUL", "foo\0foo"s, "foo", "bar"},
    {"dense and growing", Repeat("foo.", 700000), "foo", "foobar"},
    {"dense and shrinking", Repeat("foobar.", 500000), "foobar", "f"},
    {"a gap longer than the buffer", "foo" + std::string(3 << 20, 'x') + "foo", "foo", "long"},
    {"a long replacement", Repeat("ab", 5000), "ab", std::string(2048, 'r')},
};

// Every file held whole, or every file streamed (from a hidden copy, since
// no journal runs here): the same bytes and counts.
const uint64_t kStreamRules[] = {kStreamAbove, 0};

// Covers both stream rules, one job and four, and each content case: 2 × 2 × 9 = 36 runs over the
// same three-file tree.
TEST(CarefulJob, WritesWhatTheReplacementMakesWithOneJobAndMany) {
  for (const uint64_t streamAbove : kStreamRules) {
    for (const uint32_t jobs : {1u, 4u}) {
      for (const ContentCase& c : kContents) {
        TempTree tree;
        tree.Write("a.txt", c.content);
        tree.MakeFolder("sub");
        tree.Write("sub/b.txt", c.content);
        tree.Write("sub/none.txt", "nothing here");
        uint32_t count = 0;
        // The reference gives the expected bytes and the replacement count for one copy of the
        // content.
        const std::string expected = ReferenceReplace(c.content, c.find, c.replace, count);
        JobOptions options = Options(tree, c.find, c.replace, jobs);
        // Zero streams every file of more than 0 bytes, so the streamed path meets each case.
        options.streamAbove = streamAbove;
        const JobResult result = ReplaceJob(options, nullptr).Run();
        const std::string what =
            c.what + " -j"s + std::to_string(jobs) + (streamAbove == 0 ? " streamed" : "");
        EXPECT_EQ(tree.Read("a.txt"), expected) << what;
        EXPECT_EQ(tree.Read("sub/b.txt"), expected) << what;
        // Three files are found and the two copies are rewritten; "nothing here" holds no match
        // and is not rewritten. For "grows", count is 2, so {3, 2, 4} is expected.
        EXPECT_EQ(result.counters, (JobCounters{3, 2, 2 * count})) << what;
        EXPECT_EQ(result.problems, 0u) << what;
        // No hidden copy stays behind.
        const auto entries = std::filesystem::directory_iterator(tree.Path("sub"));
        // "sub" must hold exactly b.txt and none.txt, so any third entry would be a copy left
        // behind.
        EXPECT_EQ(std::distance(begin(entries), end(entries)), 2) << what;
      }
    }
  }
}

// A file holding a NUL byte, beside a text file, under each rule for such
// files, with one job and several, for real and as a dry run, searched for
// a literal block, a whole word and a pattern alike.
struct BinaryCase {
  // The rule under test, the bytes binary.dat must hold after a real run, the counters for real
  // and dry runs alike, and how many files are left alone for their NUL byte.
  BinaryFiles rule;
  std::string binaryAfter;
  JobCounters counters;
  uint32_t leftAlone;
};

// Traced from "foo\0foo" and "foo text": up to the NUL, one foo in each file gives {2, 2, 2}. Left
// alone, only the text file changes: {2, 1, 1}. Whole, both foos of the binary file and the one in
// the text count: {2, 2, 3}.
const BinaryCase kBinaryCases[] = {
    {BinaryFiles::UpToFirstNul, "bar\0foo"s, {2, 2, 2}, 0},
    {BinaryFiles::LeftAlone, "foo\0foo"s, {2, 1, 1}, 1},
    {BinaryFiles::Whole, "bar\0bar"s, {2, 2, 3}, 0},
};

enum class Search { Block, WholeWord, Pattern };

// A failed ASSERT here returns from this helper only, so the calling test goes on with a null
// pattern after the failure is recorded.
void SetSearch(Search search, JobOptions& options) {
  options.wholeWords = search == Search::WholeWord;
  if (search != Search::Pattern) return;
  std::string problem;
  // "f(o)o" matches exactly where the literal "foo" does, and "bar" has no reference to the group,
  // so all three searches expect the same counts and bytes.
  options.pattern = MakePatternJob("f(o)o", "bar", PatternOptions{}, problem);
  ASSERT_TRUE(options.pattern) << problem;
}

// Runs 3 rules × 3 searches × 2 stream rules × 2 job counts × 2 run kinds, which is 72 runs of the
// same two-file tree.
TEST(CarefulJob, TreatsFilesHoldingANulByteAsAsked) {
  for (const BinaryCase& c : kBinaryCases) {
    for (const Search search : {Search::Block, Search::WholeWord, Search::Pattern}) {
      for (const uint64_t streamAbove : kStreamRules) {
        for (const uint32_t jobs : {1u, 4u}) {
          for (const bool dryRun : {false, true}) {
            TempTree tree;
            tree.Write("binary.dat", "foo\0foo"s);
            tree.Write("text.txt", "foo text");
            JobOptions options = Options(tree, "foo", "bar", jobs);
            options.binaryFiles = c.rule;
            options.dryRun = dryRun;
            options.streamAbove = streamAbove;
            SetSearch(search, options);
            Recorded recorded;
            const JobResult result = ReplaceJob(options, RecordInto(recorded)).Run();
            const std::string what = std::to_string(static_cast<int>(c.rule)) + " search " +
                                     std::to_string(static_cast<int>(search)) + " -j" +
                                     std::to_string(jobs) + (dryRun ? " dry" : "") +
                                     (streamAbove == 0 ? " streamed" : "");
            EXPECT_EQ(result.counters, c.counters) << what;
            EXPECT_EQ(result.binaryLeftAlone, c.leftAlone) << what;
            EXPECT_EQ(result.problems, 0u) << what;
            // A dry run must leave both files byte for byte as written, whatever the rule says
            // would happen.
            EXPECT_EQ(tree.Read("binary.dat"), dryRun ? "foo\0foo"s : c.binaryAfter) << what;
            EXPECT_EQ(tree.Read("text.txt"), dryRun ? "foo text" : "bar text") << what;
            // A binary file left alone is named by exactly one event under LeftAlone and by none
            // otherwise. Yet it is no problem, so `problems` stays 0.
            const bool named = std::count(recorded.outcomes.begin(), recorded.outcomes.end(),
                                          FileOutcome::BinaryLeftAlone) == 1;
            EXPECT_EQ(named, c.leftAlone == 1) << what;
            EXPECT_FALSE(IsProblem(FileOutcome::BinaryLeftAlone));
          }
        }
      }
    }
  }
}

// Beside the bytes, the modification time taken before the run must be unchanged after it, which
// catches a write that puts the same bytes back.
TEST(CarefulJob, ADryRunCountsAndWritesNothing) {
  TempTree tree;
  tree.Write("a.txt", "foo foo");
  tree.AgeFile("a.txt");
  const auto before = tree.Modified("a.txt");
  JobOptions options = Options(tree, "foo", "bar", 1);
  options.dryRun = true;
  const JobResult result = ReplaceJob(options, nullptr).Run();
  // The one file is counted as it would be rewritten, with its two replacements, though nothing is
  // written.
  EXPECT_EQ(result.counters, (JobCounters{1, 1, 2}));
  EXPECT_EQ(tree.Read("a.txt"), "foo foo");
  EXPECT_EQ(tree.Modified("a.txt"), before);
}

TEST(CarefulJob, AStopStartsNoOtherFile) {
  TempTree tree;
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) tree.Write(name, "foo");
  ReplaceJob* running = nullptr;
  // The handler stops the job at its first event. `running` is set before Run, which is the only
  // place the handler is called.
  ReplaceJob job(Options(tree, "foo", "bar", 1), [&running](const JobEvent&) { running->Stop(); });
  running = &job;
  const JobResult result = job.Run();
  EXPECT_TRUE(result.stopped);
  // With one job, the first file's event stops everything, so the four other files are never
  // started and only {1, 1, 1} is counted.
  EXPECT_EQ(result.counters, (JobCounters{1, 1, 1}));
}

TEST(CarefulJob, AMissingRootRunsNothing) {
  TempTree tree;
  JobOptions options = Options(tree, "foo", "bar", 1);
  options.root = tree.Path("missing");
  const JobResult result = ReplaceJob(options, nullptr).Run();
  // The root cannot be read, so nothing runs: there is a nonzero error and all counters stay 0.
  EXPECT_NE(result.rootError, 0u);
  EXPECT_EQ(result.counters, (JobCounters{0, 0, 0}));
}

// Another program at work on the file at one step of its rewrite: the writer
// sink with an action before or after it opens the file.
enum class Moment : uint8_t { BeforeOpen, AfterOpen };

// Wraps the real file writer and runs the other program's action at one moment of Begin. Edit and
// Finish pass straight through, so only the timing of the interference differs from a normal
// rewrite.
class InterferingSink final : public RewriteSink {
 public:
  InterferingSink(Moment moment, std::function<void()> action)
      : moment_(moment), action_(std::move(action)) {}
  void Begin(const RewriteTarget& target) override {
    if (moment_ == Moment::BeforeOpen) action_();
    writer_.Begin(target);
    if (moment_ == Moment::AfterOpen) action_();
  }
  void Edit(const FileEdit& edit) override { writer_.Edit(edit); }
  RewriteResult Finish() override { return writer_.Finish(); }

 private:
  Moment moment_;
  std::function<void()> action_;
  FileWriterSink writer_;
};

// Whether the other program's change landed is read off the file itself: a
// shell may report success for a redirection the share mode refused.
bool AppendedByOtherProcess(const std::string& path) {
  // Success is judged by comparing the file's size before and after, not by the command's status.
  const uintmax_t before = std::filesystem::file_size(path);
  AppendFromOtherProcess(path, "new");
  return std::filesystem::file_size(path) > before;
}

bool TruncatedByOtherProcess(const std::string& path) {
  TruncateFromOtherProcess(path);
  return std::filesystem::file_size(path) == 0;
}

struct InterferenceResult {
  FileOutcome outcome;
  std::string bytes;
  bool interfered;
};

// Uses one job, and "foobar" to "f" shrinks the file. The sink maker captures `interfered` and
// `path` by reference, so the action records whether the change really landed. With no event
// recorded, the outcome reads as Unchanged.
InterferenceResult RunWithInterference(const std::string& original, Moment moment,
                                       const std::function<bool(const std::string&)>& other) {
  TempTree tree;
  tree.Write("a.txt", original);
  bool interfered = false;
  const std::string path = tree.Path("a.txt");
  Recorded recorded;
  ReplaceJob recording(Options(tree, "foobar", "f", 1), RecordInto(recorded));
  recording.SetSinkMaker(
      [&] { return std::make_unique<InterferingSink>(moment, [&] { interfered = other(path); }); });
  const JobResult result = recording.Run();
  EXPECT_EQ(result.counters.filesFound, 1u);
  const FileOutcome outcome =
      recorded.outcomes.empty() ? FileOutcome::Unchanged : recorded.outcomes.front();
  return {outcome, tree.Read("a.txt"), interfered};
}

// Holds 1000 lines of 12 bytes, 12,000 in all; each "foobar" becomes "f", so a full rewrite leaves
// 1000 lines of "f line\n", 7000 bytes.
const std::string kOriginal = Repeat("foobar line\n", 1000);

// The original with the other program's line after it (its line break is the
// platform's).
bool OriginalWithLineAppended(const std::string& bytes) {
  return bytes == kOriginal + "new\n" || bytes == kOriginal + "new\r\n";
}

// The append lands after the job read the file but before its writer opens it. The job sees the
// change and leaves the file with the other program's line kept.
TEST(CarefulJob, LeavesAFileChangedAfterItWasReadAlone) {
  const InterferenceResult r =
      RunWithInterference(kOriginal, Moment::BeforeOpen, AppendedByOtherProcess);
  ASSERT_TRUE(r.interfered);
  EXPECT_EQ(r.outcome, FileOutcome::ChangedByOther);
  EXPECT_TRUE(OriginalWithLineAppended(r.bytes));
}

// After the writer has opened the file, the append may be refused. If it landed, the original
// comes back with the appended line after it.
TEST(CarefulJob, PutsTheOriginalBackWhenAnotherProgramAppendsDuringTheRewrite) {
  const InterferenceResult r =
      RunWithInterference(kOriginal, Moment::AfterOpen, AppendedByOtherProcess);
  if (r.interfered) {
    EXPECT_EQ(r.outcome, FileOutcome::ChangedWhileWriting);
    EXPECT_TRUE(OriginalWithLineAppended(r.bytes));
  } else {
    // Kept out by the share mode: the rewrite went through.
    EXPECT_EQ(r.outcome, FileOutcome::Rewritten);
    EXPECT_EQ(r.bytes, Repeat("f line\n", 1000));
  }
}

// The file emptied mid-rewrite must come back whole with the original bytes; the truncation itself
// is undone.
TEST(CarefulJob, PutsTheOriginalBackWhenAnotherProgramTruncatesDuringTheRewrite) {
  const InterferenceResult r =
      RunWithInterference(kOriginal, Moment::AfterOpen, TruncatedByOtherProcess);
  if (r.interfered) {
    EXPECT_EQ(r.outcome, FileOutcome::ChangedWhileWriting);
    EXPECT_EQ(r.bytes, kOriginal);
  } else {
    EXPECT_EQ(r.outcome, FileOutcome::Rewritten);
    EXPECT_EQ(r.bytes, Repeat("f line\n", 1000));
  }
}

// The words for the outcome come first and "; left alone" ends them. A nonzero system error adds
// the system's reason between them, and zero adds nothing, as the exact SizeChanged text shows.
TEST(CarefulJob, DescribesAnOutcomeWithTheSystemsReason) {
  const std::string text = DescribeOutcome(FileOutcome::NotOpened, 2);
  EXPECT_EQ(text.rfind("cannot be opened: ", 0), 0u) << text;
  EXPECT_NE(text.find("; left alone"), std::string::npos) << text;
  EXPECT_EQ(DescribeOutcome(FileOutcome::SizeChanged, 0),
            "its size changed while it was read; left alone");
}

}  // namespace
