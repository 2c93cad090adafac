/*
 * Turns a program's argument list into one CliOptions record, or into a Help, Version or Usage
 * result. Every derived table and lookup comes from the single option table kOptions: the
 * getopt_long short string, the long table, and the searches by code or by name. ParseOptions
 * drives getopt_long over an ArgvCopy and screens each new element with CheckLetters. It passes
 * each option to Apply through ApplyLong or ApplyShort and gathers the positionals.
 * ParseCommandLine then rejects conflicting options and hands the positionals to the
 * FIND/REPLACE/PATH slots or to the journal action. getopt_long's globals are the shared state and
 * are reset at the start of each parse.
 */
#include "cli/cli_options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Names each option apart from its spelling, so Apply can switch on it whether it came as a
// letter, a long name or a long-only name.
enum class OptionId : uint8_t {
  FindFile,
  ReplaceFile,
  Mask,
  Exclude,
  Recursive,
  FollowLinks,
  IgnoreCase,
  DryRun,
  Jobs,
  Escapes,
  Quiet,
  Verbose,
  Preview,
  Color,
  Undo,
  History,
  Forget,
  NoJournal,
  Durable,
  JournalLimit,
  Binary,
  Regex,
  FixedStrings,
  DotAll,
  WholeWords,
  Bytes,
  RegexLimit,
  FilesFrom,
  Null,
  Help,
  Version,
};

// One row of the option table: both getopt_long tables and both lookups are derived from these
// four fields, so a new option needs a row here plus its handling in Apply.
struct KnownOption {
  OptionId id;
  char shortName;  // '\0': long form only
  const char* longName;
  bool takesValue;
};

// FindByCode and FindLong return the first matching row, so a duplicate letter or long name would
// leave its later row unreachable. Rows without a letter get codes from 256 upward by their
// position here.
constexpr std::array kOptions = {
    KnownOption{OptionId::FindFile, '\0', "find-file", true},
    KnownOption{OptionId::ReplaceFile, '\0', "replace-file", true},
    KnownOption{OptionId::Mask, 'm', "mask", true},
    KnownOption{OptionId::Exclude, 'x', "exclude", true},
    KnownOption{OptionId::Recursive, 'r', "recursive", false},
    KnownOption{OptionId::FollowLinks, 'L', "follow", false},
    KnownOption{OptionId::IgnoreCase, 'i', "ignore-case", false},
    KnownOption{OptionId::DryRun, 'n', "dry-run", false},
    KnownOption{OptionId::Jobs, 'j', "jobs", true},
    KnownOption{OptionId::Escapes, 'e', "escapes", false},
    KnownOption{OptionId::Quiet, 'q', "quiet", false},
    KnownOption{OptionId::Verbose, 'v', "verbose", false},
    KnownOption{OptionId::Preview, 'p', "preview", false},
    KnownOption{OptionId::Color, '\0', "color", true},
    KnownOption{OptionId::Undo, '\0', "undo", false},
    KnownOption{OptionId::History, '\0', "history", false},
    KnownOption{OptionId::Forget, '\0', "forget", true},
    KnownOption{OptionId::NoJournal, '\0', "no-journal", false},
    KnownOption{OptionId::Durable, '\0', "durable", false},
    KnownOption{OptionId::JournalLimit, '\0', "journal-limit", true},
    KnownOption{OptionId::Binary, '\0', "binary", false},
    KnownOption{OptionId::Regex, 'E', "regex", false},
    KnownOption{OptionId::FixedStrings, 'F', "fixed-strings", false},
    KnownOption{OptionId::DotAll, 's', "dotall", false},
    KnownOption{OptionId::WholeWords, 'w', "word-regexp", false},
    KnownOption{OptionId::Bytes, '\0', "bytes", false},
    KnownOption{OptionId::RegexLimit, '\0', "regex-limit", true},
    KnownOption{OptionId::FilesFrom, '\0', "files-from", true},
    KnownOption{OptionId::Null, '0', "null", false},
    KnownOption{OptionId::Help, '\0', "help", false},
    KnownOption{OptionId::Version, '\0', "version", false},
};

// getopt_long returns this for a positional argument, in its place.
constexpr int kPositional = 1;

// getopt_long names an option by this code: its letter, or for a long-only
// option a number no letter can take.
constexpr int CodeOf(size_t index) {
  // Example: Mask, at index 2, gets 'm'; FindFile, at index 0, gets 256; Version, at index 30,
  // gets 286, above the 0 to 255 range any letter code takes.
  return kOptions[index].shortName != '\0' ? kOptions[index].shortName
                                           : 256 + static_cast<int>(index);
}

// The leading '-' makes getopt_long hand back positionals in order instead of
// stopping at the first one when POSIXLY_CORRECT is set: options may come
// anywhere whatever the environment.
constexpr auto kShortOptions = [] {
  // Room for the leading '-', a letter and a ':' per row, and a terminating NUL; the
  // zero-initialised array supplies the NUL. With the current rows the text reads
  // "-m:x:rLinj:eqvpEFsw0".
  std::array<char, 2 + 2 * kOptions.size()> text{};
  size_t at = 0;
  text[at++] = '-';
  for (const KnownOption& known : kOptions) {
    if (known.shortName == '\0') continue;
    text[at++] = known.shortName;
    // A ':' after a letter tells getopt_long the letter takes a value, either attached (-j4) or as
    // the next element (-j 4).
    if (known.takesValue) text[at++] = ':';
  }
  return text;
}();

constexpr auto kLongOptions = [] {
  // One entry more than the rows: the last stays zero-initialised, which is how getopt_long finds
  // the table's end.
  std::array<option, kOptions.size() + 1> table{};
  for (size_t i = 0; i < kOptions.size(); ++i) {
    // With a null flag pointer getopt_long returns val, so a long option yields the same code as
    // its letter; ApplyLong uses that code only to tell success from failure and finds the row by
    // name.
    table[i] = {kOptions[i].longName, kOptions[i].takesValue ? required_argument : no_argument,
                nullptr, CodeOf(i)};
  }
  return table;
}();

// Linear search by getopt_long code; nullptr for any code no row produces, such as an unlisted
// letter or '-'.
const KnownOption* FindByCode(int code) {
  for (size_t i = 0; i < kOptions.size(); ++i) {
    if (CodeOf(i) == code) return &kOptions[i];
  }
  return nullptr;
}

// Exact comparison with the full long name, so "--rec" or "--mas" find nothing even though
// getopt_long accepts them as prefixes.
const KnownOption* FindLong(std::string_view name) {
  for (const KnownOption& known : kOptions) {
    if (known.longName == name) return &known;
  }
  return nullptr;
}

// getopt_long may reorder its argv, so it works on copies of the arguments;
// every text it hands back is mapped to the same place in the caller's
// arguments, which outlive the parsed options.
class ArgvCopy {
 public:
  // texts_ is complete before any data() is taken and never changes afterwards, so the collected
  // pointers stay valid; the trailing nullptr is the argv terminator getopt_long expects.
  explicit ArgvCopy(std::span<const char* const> args)
      : args_(args), texts_(args.begin(), args.end()) {
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }

  int Count() const { return static_cast<int>(args_.size()); }
  char* const* Pointers() const { return pointers_.data(); }
  // Clamped to Count(), whose slot holds the null terminator: an index past the end yields
  // nullptr, which CheckLetters treats as nothing to check.
  const char* At(int index) const { return pointers_[std::min(index, Count())]; }

  // Maps a pointer into one of the copies to the same offset in the matching caller argument.
  // Example: optarg two bytes into the copy of "-m*.c" maps to args[i] + 2, the caller's "*.c".
  // The end bound is inclusive, so a pointer at a copy's terminating NUL still maps. A null
  // pointer, or one in no copy, gives nullptr.
  const char* Original(const char* inCopy) const {
    // std::less_equal gives a total order even over pointers into unrelated strings, which the
    // built-in <= does not promise.
    const std::less_equal<const char*> notAfter;
    for (size_t i = 0; i < texts_.size() && inCopy != nullptr; ++i) {
      const char* begin = texts_[i].c_str();
      if (notAfter(begin, inCopy) && notAfter(inCopy, begin + texts_[i].size())) {
        return args_[i] + (inCopy - begin);
      }
    }
    return nullptr;
  }

 private:
  std::span<const char* const> args_;
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

ParseResult Usage(std::string message) {
  return {ParseStatus::Usage, std::move(message)};
}

// Accepts only a whole unsigned decimal from 1 to kMaxJobs. from_chars stops at the first
// non-digit and fails on a sign, so "4x", "-1" and "" are rejected, and 0 and 257 fail on range.
// jobs is untouched on failure.
bool ParseJobs(std::string_view text, uint32_t& jobs) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (value < 1 || value > kMaxJobs) return false;
  jobs = value;
  return true;
}

bool ParseColor(std::string_view text, ColorWhen& color) {
  constexpr std::pair<std::string_view, ColorWhen> kWhens[] = {
      {"auto", ColorWhen::Auto}, {"always", ColorWhen::Always}, {"never", ColorWhen::Never}};
  for (const auto& [name, when] : kWhens) {
    if (text == name) {
      color = when;
      return true;
    }
  }
  return false;
}

// True only when the whole, non-empty text is an unsigned decimal that fits 64 bits; larger values
// make from_chars report result_out_of_range.
bool ParseNumber(std::string_view text, uint64_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Range is 1 to UINT32_MAX, checked on a 64-bit parse. Refusing 0 keeps matchLimit nonzero exactly
// when --regex-limit was given, which PatternConflict relies on.
bool ParseRegexLimit(std::string_view text, uint32_t& limit) {
  uint64_t number = 0;
  if (!ParseNumber(text, number) || number == 0 || number > UINT32_MAX) return false;
  limit = static_cast<uint32_t>(number);
  return true;
}

// A job number: 1 or more.
bool ParseJobNumber(std::string_view text, uint64_t& number) {
  return ParseNumber(text, number) && number != 0;
}

// Replace is the default and the only action that may be overwritten. Repeating the same journal
// action is accepted, while a second, different one is a usage error whichever comes first.
ParseResult SetAction(CliOptions& options, CliAction action) {
  if (options.action != CliAction::Replace && options.action != action) {
    return Usage("--undo, --history and --forget exclude each other");
  }
  options.action = action;
  return {ParseStatus::Run, {}};
}

// "all" sets no number and leaves forgetNumber as it was, 0 by default, which the record reads as
// all; any other value must be a job number of 1 or more.
ParseResult ApplyForget(const char* value, CliOptions& options) {
  if (std::string_view(value) != "all" && !ParseJobNumber(value, options.forgetNumber)) {
    return Usage("invalid --forget '" + std::string(value) + "' (a job's number, or all)");
  }
  return SetAction(options, CliAction::Forget);
}

// Only --regex-limit can fail here; value is read only for --regex-limit and --files-from.
ParseResult ApplyPatternOrList(OptionId id, const char* value, CliOptions& options) {
  switch (id) {
    case OptionId::Regex:
      options.regex = true;
      break;
    case OptionId::FixedStrings:
      options.fixedStrings = true;
      break;
    case OptionId::DotAll:
      options.dotAll = true;
      break;
    case OptionId::WholeWords:
      options.wholeWords = true;
      break;
    case OptionId::Bytes:
      options.bytes = true;
      break;
    case OptionId::RegexLimit:
      if (!ParseRegexLimit(value, options.matchLimit)) {
        return Usage("invalid --regex-limit '" + std::string(value) + "' (1 to 4294967295)");
      }
      break;
    case OptionId::FilesFrom:
      options.filesFrom = value;
      break;
    case OptionId::Null:
      options.nulSeparated = true;
      break;
    default:
      break;
  }
  return {ParseStatus::Run, {}};
}

// Applies one option; Run means "go on parsing".
ParseResult Apply(const KnownOption& known, const char* value, CliOptions& options) {
  // value is read only by options that take one. Flags only ever switch on, so repeating one is
  // harmless; -m and -x append, while file options and numbers keep the last value given. Help and
  // Version return at once, so later options are neither applied nor checked: "--version -x" gives
  // Version.
  switch (known.id) {
    case OptionId::FindFile:
      options.findFile = value;
      break;
    case OptionId::ReplaceFile:
      options.replaceFile = value;
      break;
    case OptionId::Mask:
      options.masks.emplace_back(value);
      break;
    case OptionId::Exclude:
      options.excludes.emplace_back(value);
      break;
    case OptionId::Recursive:
      options.recursive = true;
      break;
    case OptionId::FollowLinks:
      options.followLinks = true;
      break;
    case OptionId::IgnoreCase:
      options.ignoreCase = true;
      break;
    case OptionId::DryRun:
      options.dryRun = true;
      break;
    case OptionId::Escapes:
      options.escapes = true;
      break;
    case OptionId::Quiet:
      options.quiet = true;
      break;
    case OptionId::Verbose:
      options.verbose = true;
      break;
    case OptionId::Preview:
      options.preview = true;
      break;
    case OptionId::Binary:
      options.binary = true;
      break;
    case OptionId::Color:
      if (!ParseColor(value, options.color)) {
        return Usage("invalid --color '" + std::string(value) + "' (auto, always or never)");
      }
      break;
    case OptionId::Undo:
      return SetAction(options, CliAction::Undo);
    case OptionId::History:
      return SetAction(options, CliAction::History);
    case OptionId::Forget:
      return ApplyForget(value, options);
    case OptionId::NoJournal:
      options.noJournal = true;
      break;
    case OptionId::Durable:
      options.durable = true;
      break;
    case OptionId::JournalLimit:
      if (!ParseJournalLimit(value, options.journalLimit)) {
        return Usage("invalid --journal-limit '" + std::string(value) +
                     "' (bytes, or a number with K, M or G)");
      }
      break;
    case OptionId::Regex:
    case OptionId::FixedStrings:
    case OptionId::DotAll:
    case OptionId::WholeWords:
    case OptionId::Bytes:
    case OptionId::RegexLimit:
    case OptionId::FilesFrom:
    case OptionId::Null:
      return ApplyPatternOrList(known.id, value, options);
    case OptionId::Help:
      return {ParseStatus::Help, {}};
    case OptionId::Version:
      return {ParseStatus::Version, {}};
    case OptionId::Jobs:
      if (!ParseJobs(value, options.jobs)) {
        return Usage("invalid number of jobs '" + std::string(value) + "' (1 to " +
                     std::to_string(kMaxJobs) + ")");
      }
      break;
  }
  return {ParseStatus::Run, {}};
}

// getopt_long reports an unknown option, a missing value and an unwanted value all through these
// codes, so the callers tell the cases apart from context.
bool IsFailure(int code) {
  return code == '?' || code == ':';
}

// "--name" or "--name=value". A long option must be spelled in full:
// getopt_long also takes an unambiguous prefix, which a later option could
// make ambiguous, breaking the scripts that relied on it.
ParseResult ApplyLong(const char* element, int code, const char* value, CliOptions& options) {
  // element is the argv element getopt_long started from, so it still holds the spelling as typed.
  // Stripping "--" and cutting at the first '=' leaves the bare name: "--mask=*.h" gives "mask".
  const std::string_view text = std::string_view(element).substr(2);
  const std::string name(text.substr(0, text.find('=')));
  const KnownOption* known = FindLong(name);
  // Looked up before the failure code is examined, so a prefix such as "--rec" is reported as
  // unknown whatever code getopt_long returned.
  if (known == nullptr) return Usage("unknown option '--" + name + "'");
  if (!IsFailure(code)) return Apply(*known, value, options);
  // A known option fails only for a missing value or for one it cannot take.
  return Usage("option '--" + name + (known->takesValue ? "' needs a value" : "' takes no value"));
}

// A bundle of letters such as "-rin", "-j4" or "-m *.txt" is checked whole
// before getopt_long reads it: mingw-w64's getopt_long misreads a '-' inside
// a bundle, so unknown letters are never left to it.
ParseResult CheckLetters(const char* element) {
  // Only single-dash elements with at least one letter are scanned; a positional, a long option,
  // "-" alone and a null past the end all pass. A value given as its own element is never
  // screened, because getopt_long moves optind past it before the next check.
  if (element == nullptr || element[0] != '-' || element[1] == '-') return {ParseStatus::Run, {}};
  for (size_t at = 1; element[at] != '\0'; ++at) {
    const KnownOption* known = FindByCode(element[at]);
    // "-r-" stops at the second '-', giving "unknown option '--'"; "-Xr" stops at 'X' before 'r'
    // is applied.
    if (known == nullptr) return Usage(std::string("unknown option '-") + element[at] + "'");
    // In "-m-x" the scan stops at 'm', so "-x" is the mask and is not checked as letters.
    if (known->takesValue) break;  // the rest is its value
  }
  return {ParseStatus::Run, {}};
}

// With every letter known, a letter can only fail for want of a value.
ParseResult ApplyShort(int code, const char* value, CliOptions& options) {
  if (IsFailure(code)) {
    // getopt_long leaves the offending letter in optopt; the returned code only marks the failure.
    return Usage(std::string("option '-") + static_cast<char>(optopt) + "' needs a value");
  }
  // FindByCode cannot return null here, because CheckLetters has already rejected any unknown
  // letter in this element.
  return Apply(*FindByCode(code), value, options);
}

// Decided from the element rather than the code, because a long option's code equals its letter's
// code.
bool IsLongOption(const char* element) {
  return element != nullptr && element[0] == '-' && element[1] == '-';
}

// One more than can ever be expected is enough to say "too many".
struct Positionals {
  // Values past the fourth are dropped. The error messages only name the entry just after the
  // expected ones, at index 3 at most, which is always kept.
  std::array<std::string_view, 4> values{};
  size_t count = 0;

  void Add(std::string_view value) {
    if (count < values.size()) values[count++] = value;
  }
  std::span<const std::string_view> View() const { return {values.data(), count}; }
};

ParseResult ParseOptions(std::span<const char* const> args, CliOptions& options,
                         Positionals& positionals) {
  ArgvCopy argv(args);
  optind = 0;  // glibc and mingw-w64 both start a new scan on 0
  opterr = 0;  // the messages are ours
  // Index CheckLetters last screened. Starting at 0 means the element at index 1 is always
  // screened, and each later element is screened once, when optind first reaches it.
  int checked = 0;
  for (;;) {
    // getopt_long reads on from the element at optind (1 when a new scan
    // begins): the rest of a bundle, or a new element, long options included.
    const int index = std::max(optind, 1);
    const char* element = argv.At(index);
    if (index != checked) {
      checked = index;
      ParseResult result = CheckLetters(element);
      if (result.status != ParseStatus::Run) return result;
    }
    const int code = getopt_long(argv.Count(), argv.Pointers(), kShortOptions.data(),
                                 kLongOptions.data(), nullptr);
    // getopt_long returns -1 at the end of argv or at a "--", which it steps over, leaving optind
    // on the element after it.
    if (code == -1) break;
    // For a positional, optarg points at the whole element, so value is the caller's own argument.
    const char* value = argv.Original(optarg);
    if (code == kPositional) {
      positionals.Add(value);
      continue;
    }
    // element was read before the call, so it is the element this option came from even when
    // getopt_long then moved optind past a separate value.
    ParseResult result = IsLongOption(element) ? ApplyLong(element, code, value, options)
                                               : ApplyShort(code, value, options);
    if (result.status != ParseStatus::Run) return result;
  }
  // Whatever follows "--"; nothing was reordered, so optind counts in args.
  for (int index = optind; index < argv.Count(); ++index) positionals.Add(args[index]);
  return {ParseStatus::Run, {}};
}

ParseResult AssignPositionals(std::span<const std::string_view> positionals, CliOptions& options) {
  // Up to three slots, in the order FIND, REPLACE, PATH, each left out when an option supplies it;
  // names holds each slot's label so the first unfilled one can be reported.
  std::array<std::string_view*, 3> slots{};
  std::array<const char*, 3> names{};
  size_t expected = 0;
  if (options.findFile == nullptr) {
    slots[expected] = &options.find;
    names[expected++] = "FIND";
  }
  if (options.replaceFile == nullptr) {
    slots[expected] = &options.replace;
    names[expected++] = "REPLACE";
  }
  if (options.filesFrom == nullptr) {
    slots[expected] = &options.path;
    names[expected++] = "PATH";
  }
  if (positionals.size() < expected) {
    // names[positionals.size()] is the first slot without a value. "--find-file f --replace-file
    // r" expects only PATH and, with no positionals, reports "missing PATH".
    return Usage(std::string("missing ") + names[positionals.size()]);
  }
  if (positionals.size() > expected) {
    // positionals[expected] is the first surplus value: "--find-file f a b p" expects REPLACE and
    // PATH, fills them with a and b, and reports 'p'.
    return Usage("too many arguments, starting at '" + std::string(positionals[expected]) + "'");
  }
  for (size_t i = 0; i < expected; ++i) *slots[i] = positionals[i];
  return {ParseStatus::Run, {}};
}

// --undo takes an optional job number, --history and --forget nothing more.
ParseResult AssignJournalPositionals(std::span<const std::string_view> positionals,
                                     CliOptions& options) {
  // Only --undo accepts a positional, one job number of 1 or more; undoNumber stays 0 when none is
  // given.
  const bool numbered = options.action == CliAction::Undo && positionals.size() == 1;
  if (numbered && ParseJobNumber(positionals[0], options.undoNumber)) return {ParseStatus::Run, {}};
  if (numbered) return Usage("invalid job number '" + std::string(positionals[0]) + "'");
  if (positionals.empty()) return {ParseStatus::Run, {}};
  // --undo may keep one positional, so its first surplus is at index 1; for --history and --forget
  // it is at index 0.
  const size_t extra = options.action == CliAction::Undo ? 1 : 0;
  return Usage("too many arguments, starting at '" + std::string(positionals[extra]) + "'");
}

// Options that make no sense together, or without the option they refine.
std::string PatternConflict(const CliOptions& options) {
  // Checked in this order, and only the first conflict found is reported; an empty string means
  // none.
  if (options.regex && options.fixedStrings) return "-E and -F exclude each other";
  if (options.regex && options.escapes) {
    return "-e and -E exclude each other: with -E, REPLACE is a template with escapes of its "
           "own, and FIND a pattern";
  }
  // matchLimit is nonzero only when --regex-limit was given, since parsing refuses 0.
  if (!options.regex && (options.dotAll || options.bytes || options.matchLimit != 0)) {
    return "-s, --bytes and --regex-limit apply to patterns: add -E";
  }
  if (options.nulSeparated && options.filesFrom == nullptr) return "-0 goes with --files-from";
  return {};
}

}  // namespace

// Errors are reported in a fixed order: option errors, Help and Version first, then conflicts,
// then positionals. "-q -v" alone reports the quiet/verbose conflict, not "missing FIND". Fields
// the command line does not set keep whatever the caller's record held.
ParseResult ParseCommandLine(std::span<const char* const> args, CliOptions& options) {
  Positionals positionals;
  // getopt_long needs argv[0]; without it there is nothing to parse either.
  if (args.size() > 1) {
    ParseResult result = ParseOptions(args, options, positionals);
    if (result.status != ParseStatus::Run) return result;
  }
  if (options.quiet && options.verbose) return Usage("--quiet and --verbose exclude each other");
  const std::string conflict = PatternConflict(options);
  if (!conflict.empty()) return Usage(conflict);
  // A journal action replaces the FIND/REPLACE/PATH positionals, so --undo needs none of them.
  if (options.action != CliAction::Replace) {
    return AssignJournalPositionals(positionals.View(), options);
  }
  return AssignPositionals(positionals.View(), options);
}
