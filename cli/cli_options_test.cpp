/*
 * Checks ParseCommandLine through a table of argument lists. Each list is prefixed with the
 * program name and parsed into a fresh record, which is judged first by status. A Run result is
 * then compared as a one-line Describe of the record, a Usage result by its message. Describe and
 * DescribeJournal flatten the fields they print, so one expected string pins all of them at once.
 * Two further tests check that stored pointers lead into the caller's arguments and that a
 * rejected parse does not disturb the next one.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The journal's fields, where they differ from a plain job's.
std::string DescribeJournal(const CliOptions& o) {
  // Indexed by the action's enum value, so the entries follow CliAction's order Replace, Undo,
  // History, Forget. Replace adds nothing, which keeps plain-job cases free of journal text.
  constexpr const char* kActions[] = {"", " undo=", " history", " forget="};
  std::string text = kActions[static_cast<int>(o.action)];
  if (o.action == CliAction::Undo) text += std::to_string(o.undoNumber);
  // --forget all shows as forget=0, since "all" sets no number.
  if (o.action == CliAction::Forget) text += std::to_string(o.forgetNumber);
  if (o.noJournal) text += " no-journal";
  if (o.durable) text += " durable";
  // Shown only when it differs from the default, as the resolved byte count: "512K" appears as
  // limit=524288 (512 × 1024) and "3g" as limit=3221225472 (3 × 1024³).
  if (o.journalLimit != kDefaultJournalLimit) text += " limit=" + std::to_string(o.journalLimit);
  return text;
}

// Joins with commas in order of appearance; an empty last entry shows as a trailing comma, as in
// "build,".
std::string Joined(const std::vector<std::string_view>& texts) {
  std::string joined;
  for (const std::string_view text : texts) {
    if (!joined.empty()) joined += ',';
    joined += text;
  }
  return joined;
}

// Every field of the record in one line, so that a case states all of it
// (the exclusions only when there are any).
std::string Describe(const CliOptions& o) {
  // One letter per flag, in a fixed order whatever the command-line order: "-rin" and "-r
  // --ignore-case --dry-run" both print rin. --binary, which has no letter, shows as B.
  std::string flags;
  if (o.recursive) flags += 'r';
  if (o.followLinks) flags += 'L';
  if (o.ignoreCase) flags += 'i';
  if (o.dryRun) flags += 'n';
  if (o.escapes) flags += 'e';
  if (o.quiet) flags += 'q';
  if (o.verbose) flags += 'v';
  if (o.binary) flags += 'B';
  // An empty list prints *.*, the default named in the header, while a single empty -m prints
  // "mask=", so the two cases stay distinguishable.
  const std::string masks = o.masks.empty() ? "*.*" : Joined(o.masks);
  // A null file option prints "-", and an unset positional prints nothing, as in the journal
  // cases' "find= replace= path=".
  std::string text = "find=" + std::string(o.find) + " replace=" + std::string(o.replace) +
                     " path=" + std::string(o.path) + " ff=" + (o.findFile ? o.findFile : "-") +
                     " rf=" + (o.replaceFile ? o.replaceFile : "-") + " mask=" + masks +
                     " jobs=" + std::to_string(o.jobs) + " flags=" + flags;
  if (!o.excludes.empty()) text += " exclude=" + Joined(o.excludes);
  return text + DescribeJournal(o);
}

struct ParseCase {
  std::vector<const char*> args;  // without the program name
  ParseStatus status;
  const char* expected;  // Run: Describe(); Usage: the message
};

// Cases place options before, between and after positionals, bundle letters, give values attached
// or separate, and use "--". Help and Version cases leave expected empty, since only their status
// is compared.
const ParseCase kCases[] = {
    {{"a", "b", "p"}, ParseStatus::Run, "find=a replace=b path=p ff=- rf=- mask=*.* jobs=0 flags="},
    {{"-rin", "a", "", "p"},
     ParseStatus::Run,
     "find=a replace= path=p ff=- rf=- mask=*.* jobs=0 flags=rin"},
    {{"a", "b", "p", "-r", "--ignore-case", "--dry-run", "-e", "-q"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.* jobs=0 flags=rineq"},
    {{"-m", "*.txt", "-j4", "a", "b", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.txt jobs=4 flags="},
    {{"-m*.c", "-rj", "2", "a", "b", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.c jobs=2 flags=r"},
    {{"--mask=*.h", "--jobs=256", "--verbose", "a", "b", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.h jobs=256 flags=v"},
    {{"--mask", "", "a", "b", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask= jobs=0 flags="},
    {{"--find-file", "f.txt", "--replace-file=r.txt", "p"},
     ParseStatus::Run,
     "find= replace= path=p ff=f.txt rf=r.txt mask=*.* jobs=0 flags="},
    {{"--find-file", "f.txt", "b", "p"},
     ParseStatus::Run,
     "find= replace=b path=p ff=f.txt rf=- mask=*.* jobs=0 flags="},
    {{"--replace-file", "r.txt", "a", "p"},
     ParseStatus::Run,
     "find=a replace= path=p ff=- rf=r.txt mask=*.* jobs=0 flags="},
    {{"--", "-r", "-x", "p"},
     ParseStatus::Run,
     "find=-r replace=-x path=p ff=- rf=- mask=*.* jobs=0 flags="},
    {{"-", "b", "p"}, ParseStatus::Run, "find=- replace=b path=p ff=- rf=- mask=*.* jobs=0 flags="},
    {{"a", "b", "p", "--help"}, ParseStatus::Help, ""},
    {{"--version", "-x"}, ParseStatus::Version, ""},
    {{"-y", "--help"}, ParseStatus::Usage, "unknown option '-y'"},
    {{"--bogus", "a", "b", "p"}, ParseStatus::Usage, "unknown option '--bogus'"},
    {{"-rX", "a", "b", "p"}, ParseStatus::Usage, "unknown option '-X'"},
    {{"--recursive=yes", "a", "b", "p"}, ParseStatus::Usage, "option '--recursive' takes no value"},
    {{"a", "b", "p", "-m"}, ParseStatus::Usage, "option '-m' needs a value"},
    {{"a", "b", "p", "--find-file"}, ParseStatus::Usage, "option '--find-file' needs a value"},
    {{"-j0", "a", "b", "p"}, ParseStatus::Usage, "invalid number of jobs '0' (1 to 256)"},
    {{"-j", "257", "a", "b", "p"}, ParseStatus::Usage, "invalid number of jobs '257' (1 to 256)"},
    {{"--jobs=4x", "a", "b", "p"}, ParseStatus::Usage, "invalid number of jobs '4x' (1 to 256)"},
    {{"-j", "-1", "a", "b", "p"}, ParseStatus::Usage, "invalid number of jobs '-1' (1 to 256)"},
    {{}, ParseStatus::Usage, "missing FIND"},
    {{"a"}, ParseStatus::Usage, "missing REPLACE"},
    {{"a", "b"}, ParseStatus::Usage, "missing PATH"},
    {{"--find-file", "f", "--replace-file", "r"}, ParseStatus::Usage, "missing PATH"},
    {{"a", "b", "p", "q"}, ParseStatus::Usage, "too many arguments, starting at 'q'"},
    {{"--find-file", "f", "a", "b", "p"},
     ParseStatus::Usage,
     "too many arguments, starting at 'p'"},
    {{"-q", "-v", "a", "b", "p"}, ParseStatus::Usage, "--quiet and --verbose exclude each other"},
    {{"-rL", "a", "b", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.* jobs=0 flags=rL"},
    {{"a", "--follow", "b", "-Lj3", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.* jobs=3 flags=L"},
    {{"-m", "--", "a", "b", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=-- jobs=0 flags="},
    {{"a", "--", "-b", "--"},
     ParseStatus::Run,
     "find=a replace=-b path=-- ff=- rf=- mask=*.* jobs=0 flags="},
    {{"a", "--", "-b", "p"},
     ParseStatus::Run,
     "find=a replace=-b path=p ff=- rf=- mask=*.* jobs=0 flags="},
    {{"--follow=yes", "a", "b", "p"}, ParseStatus::Usage, "option '--follow' takes no value"},
    {{"--rec", "a", "b", "p"}, ParseStatus::Usage, "unknown option '--rec'"},
    {{"--mas=*.c", "a", "b", "p"}, ParseStatus::Usage, "unknown option '--mas'"},
    {{"a", "b", "p", "--mask"}, ParseStatus::Usage, "option '--mask' needs a value"},
    {{"-Xr", "a", "b", "p"}, ParseStatus::Usage, "unknown option '-X'"},
    {{"-r-", "a", "b", "p"}, ParseStatus::Usage, "unknown option '--'"},
    {{"-m-x", "a", "b", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=-x jobs=0 flags="},
    {{"-jx", "a", "b", "p"}, ParseStatus::Usage, "invalid number of jobs 'x' (1 to 256)"},
    // The journal: a job's options, and the actions that take no FIND, REPLACE or PATH.
    {{"--no-journal", "--durable", "--journal-limit", "512K", "a", "b", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.* jobs=0 flags= no-journal durable limit=524288"},
    {{"--journal-limit=3g", "a", "b", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.* jobs=0 flags= limit=3221225472"},
    {{"--journal-limit", "2T", "a", "b", "p"},
     ParseStatus::Usage,
     "invalid --journal-limit '2T' (bytes, or a number with K, M or G)"},
    {{"--journal-limit", "99999999999999999999", "a", "b", "p"},
     ParseStatus::Usage,
     "invalid --journal-limit '99999999999999999999' (bytes, or a number with K, M or G)"},
    {{"--undo"}, ParseStatus::Run, "find= replace= path= ff=- rf=- mask=*.* jobs=0 flags= undo=0"},
    {{"--undo", "12", "-v"},
     ParseStatus::Run,
     "find= replace= path= ff=- rf=- mask=*.* jobs=0 flags=v undo=12"},
    {{"--undo", "0"}, ParseStatus::Usage, "invalid job number '0'"},
    {{"--undo", "x"}, ParseStatus::Usage, "invalid job number 'x'"},
    {{"--undo", "1", "2"}, ParseStatus::Usage, "too many arguments, starting at '2'"},
    {{"--history"},
     ParseStatus::Run,
     "find= replace= path= ff=- rf=- mask=*.* jobs=0 flags= history"},
    {{"--history", "p"}, ParseStatus::Usage, "too many arguments, starting at 'p'"},
    {{"--forget", "all"},
     ParseStatus::Run,
     "find= replace= path= ff=- rf=- mask=*.* jobs=0 flags= forget=0"},
    {{"--forget=7"},
     ParseStatus::Run,
     "find= replace= path= ff=- rf=- mask=*.* jobs=0 flags= forget=7"},
    {{"--forget", "none"}, ParseStatus::Usage, "invalid --forget 'none' (a job's number, or all)"},
    {{"--undo", "--history"},
     ParseStatus::Usage,
     "--undo, --history and --forget exclude each other"},
    {{"-m", "*.c", "a", "-m*.h", "b", "--mask=Makefile", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.c,*.h,Makefile jobs=0 flags="},
    {{"-x", "node_modules", "--exclude=*.min.js", "-rxbuild", "a", "b", "p", "--exclude", ""},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.* jobs=0 flags=r exclude=node_modules,*.min.js,"
     "build,"},
    {{"--binary", "-m", "*.bin", "-x", "*.gz", "a", "b", "p"},
     ParseStatus::Run,
     "find=a replace=b path=p ff=- rf=- mask=*.bin jobs=0 flags=B exclude=*.gz"},
    {{"--binary=yes", "a", "b", "p"}, ParseStatus::Usage, "option '--binary' takes no value"},
    {{"a", "b", "p", "-x"}, ParseStatus::Usage, "option '-x' needs a value"},
    {{"a", "b", "p", "--exclude"}, ParseStatus::Usage, "option '--exclude' needs a value"},
};

// gtest finds this overload by argument-dependent lookup and prints a case as its quoted arguments
// when it fails.
void PrintTo(const ParseCase& c, std::ostream* out) {
  for (const char* arg : c.args) *out << "'" << arg << "' ";
}

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesStatusAndFields) {
  const ParseCase& c = GetParam();
  // Prepends the program name, because ParseCommandLine treats args[0] as the program and never
  // parses it.
  std::vector<const char*> argv{"vornalt-cli"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  CliOptions options;
  const ParseResult result = ParseCommandLine(argv, options);
  // ASSERT ends the case on a wrong status, so fields or message are compared only once the status
  // matches; result.message explains an unexpected Usage.
  ASSERT_EQ(result.status, c.status) << result.message;
  if (c.status == ParseStatus::Run) {
    EXPECT_EQ(Describe(options), c.expected);
  }
  if (c.status == ParseStatus::Usage) {
    EXPECT_EQ(result.message, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseTable, testing::ValuesIn(kCases));

// The record keeps pointers, so they must lead into the caller's arguments
// (which live as long as the program), not into any copy made while parsing.
TEST(ParseCommandLine, FieldsPointIntoTheCallersArguments) {
  const std::vector<const char*> argv{"vornalt-cli",    "-m*.c", "--find-file=f",
                                      "--replace-file", "r",     "p"};
  CliOptions options;
  ASSERT_EQ(ParseCommandLine(argv, options).status, ParseStatus::Run);
  EXPECT_EQ(options.masks.at(0).data(), argv[1] + 2);
  EXPECT_EQ(options.findFile, argv[2] + 12);
  EXPECT_EQ(options.replaceFile, argv[4]);
  EXPECT_EQ(options.path.data(), argv[5]);
}

// A parse that stops inside a bundle or before "--" must leave nothing
// behind for the next one.
TEST(ParseCommandLine, StartsAfreshAfterAnAbandonedParse) {
  // -iX is rejected at the unknown 'X'. The second parse must still apply -e, take "a" before the
  // "--" and "-b" and "p" after it, and show only e among its flags.
  const std::vector<const char*> first{"vornalt-cli", "-iX", "-n", "a"};
  CliOptions ignored;
  ASSERT_EQ(ParseCommandLine(first, ignored).status, ParseStatus::Usage);
  const std::vector<const char*> second{"vornalt-cli", "-e", "a", "--", "-b", "p"};
  CliOptions options;
  ASSERT_EQ(ParseCommandLine(second, options).status, ParseStatus::Run);
  EXPECT_EQ(Describe(options), "find=a replace=-b path=p ff=- rf=- mask=*.* jobs=0 flags=e");
}

}  // namespace
