#include "cli/cli_options.h"

#include <array>
#include <charconv>

namespace {

enum class OptionId : uint8_t {
  FindFile,
  ReplaceFile,
  Mask,
  Recursive,
  IgnoreCase,
  DryRun,
  Jobs,
  Escapes,
  Quiet,
  Verbose,
  Help,
  Version,
};

struct OptionSpec {
  OptionId id;
  char shortName;  // '\0': long form only
  std::string_view longName;
  bool takesValue;
};

constexpr std::array kOptions = {
    OptionSpec{OptionId::FindFile, '\0', "find-file", true},
    OptionSpec{OptionId::ReplaceFile, '\0', "replace-file", true},
    OptionSpec{OptionId::Mask, 'm', "mask", true},
    OptionSpec{OptionId::Recursive, 'r', "recursive", false},
    OptionSpec{OptionId::IgnoreCase, 'i', "ignore-case", false},
    OptionSpec{OptionId::DryRun, 'n', "dry-run", false},
    OptionSpec{OptionId::Jobs, 'j', "jobs", true},
    OptionSpec{OptionId::Escapes, 'e', "escapes", false},
    OptionSpec{OptionId::Quiet, 'q', "quiet", false},
    OptionSpec{OptionId::Verbose, 'v', "verbose", false},
    OptionSpec{OptionId::Help, '\0', "help", false},
    OptionSpec{OptionId::Version, '\0', "version", false},
};

const OptionSpec* FindShort(char name) {
  for (const OptionSpec& known : kOptions) {
    if (known.shortName == name) return &known;
  }
  return nullptr;
}

const OptionSpec* FindLong(std::string_view name) {
  for (const OptionSpec& known : kOptions) {
    if (known.longName == name) return &known;
  }
  return nullptr;
}

ParseResult Usage(std::string message) {
  return {ParseStatus::Usage, std::move(message)};
}

bool ParseJobs(std::string_view text, uint32_t& jobs) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (value < 1 || value > kMaxJobs) return false;
  jobs = value;
  return true;
}

// Applies one option; Run means "go on parsing".
ParseResult Apply(const OptionSpec& known, const char* value, CliOptions& options) {
  switch (known.id) {
    case OptionId::FindFile:
      options.findFile = value;
      break;
    case OptionId::ReplaceFile:
      options.replaceFile = value;
      break;
    case OptionId::Mask:
      options.mask = value;
      break;
    case OptionId::Recursive:
      options.recursive = true;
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

// "--name" or "--name=value"; the value may also be the next argument.
ParseResult ParseLong(std::span<const char* const> args, size_t& index, CliOptions& options) {
  const std::string_view text = std::string_view(args[index]).substr(2);
  const size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  const OptionSpec* known = FindLong(name);
  if (known == nullptr) return Usage("unknown option '--" + std::string(name) + "'");
  const char* value = nullptr;
  if (equals != std::string_view::npos) {
    if (!known->takesValue) {
      return Usage("option '--" + std::string(name) + "' takes no value");
    }
    value = args[index] + 2 + equals + 1;
  } else if (known->takesValue) {
    if (index + 1 == args.size()) {
      return Usage("option '--" + std::string(name) + "' needs a value");
    }
    value = args[++index];
  }
  return Apply(*known, value, options);
}

// A bundle of short options such as "-rin", "-j4" or "-m *.txt".
ParseResult ParseShort(std::span<const char* const> args, size_t& index, CliOptions& options) {
  const char* bundle = args[index];
  for (size_t at = 1; bundle[at] != '\0'; ++at) {
    const OptionSpec* known = FindShort(bundle[at]);
    if (known == nullptr) return Usage(std::string("unknown option '-") + bundle[at] + "'");
    const char* value = nullptr;
    if (known->takesValue) {
      if (bundle[at + 1] != '\0') {
        value = bundle + at + 1;
      } else if (index + 1 < args.size()) {
        value = args[++index];
      } else {
        return Usage(std::string("option '-") + bundle[at] + "' needs a value");
      }
    }
    ParseResult result = Apply(*known, value, options);
    if (result.status != ParseStatus::Run || known->takesValue) return result;
  }
  return {ParseStatus::Run, {}};
}

ParseResult AssignPositionals(std::span<const std::string_view> positionals, CliOptions& options) {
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
  slots[expected] = &options.path;
  names[expected++] = "PATH";
  if (positionals.size() < expected) {
    return Usage(std::string("missing ") + names[positionals.size()]);
  }
  if (positionals.size() > expected) {
    return Usage("too many arguments, starting at '" + std::string(positionals[expected]) + "'");
  }
  for (size_t i = 0; i < expected; ++i) *slots[i] = positionals[i];
  return {ParseStatus::Run, {}};
}

}  // namespace

ParseResult ParseCommandLine(std::span<const char* const> args, CliOptions& options) {
  std::array<std::string_view, 4> positionals{};
  size_t positionalCount = 0;
  bool optionsEnded = false;
  for (size_t index = 1; index < args.size(); ++index) {
    const std::string_view arg = args[index];
    const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
    if (isOption && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (isOption) {
      ParseResult result =
          arg[1] == '-' ? ParseLong(args, index, options) : ParseShort(args, index, options);
      if (result.status != ParseStatus::Run) return result;
      continue;
    }
    // One more than can ever be expected is enough to say "too many".
    if (positionalCount < positionals.size()) positionals[positionalCount++] = arg;
  }
  if (options.quiet && options.verbose) return Usage("--quiet and --verbose exclude each other");
  return AssignPositionals(std::span(positionals.data(), positionalCount), options);
}
