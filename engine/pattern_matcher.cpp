#include "engine/pattern_matcher.h"

#include <cstring>

namespace {

// What one match may use beyond its text: the interpreter's heap (in KiB)
// and the JIT's stack. A few MiB per parallel job keep the memory bound of
// a job at its largest file and a little more; deep backtracking hits the
// limit instead of the memory.
constexpr uint32_t kHeapLimitKib = 4096;
constexpr size_t kJitStackStart = 32 << 10;
constexpr size_t kJitStackMost = 4 << 20;

const PCRE2_UCHAR* Units(std::string_view text) {
  return reinterpret_cast<const PCRE2_UCHAR*>(text.data());
}

// UTF-8 with Unicode's classes, so that \w and \b know é; invalid bytes
// act as barriers instead of making the whole file fail.
constexpr uint32_t kUtf8 = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;

uint32_t CompileOptions(const PatternOptions& options) {
  uint32_t flags = PCRE2_MULTILINE;
  if (!options.bytes) flags |= kUtf8;
  if (options.ignoreCase) flags |= PCRE2_CASELESS;
  if (options.dotAll) flags |= PCRE2_DOTALL;
  return flags;
}

// The matcher keeps the compile context only while compiling.
struct CompileContext {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  ~CompileContext() { pcre2_compile_context_free(context); }
};

pcre2_code* CompileCode(std::string_view pattern, const PatternOptions& options, uint32_t flags,
                        std::string& problem) {
  CompileContext compile;
  if (compile.context == nullptr) {
    problem = PcreMessage(PCRE2_ERROR_NOMEMORY);
    return nullptr;
  }
  pcre2_set_newline(compile.context, PCRE2_NEWLINE_ANYCRLF);
  if (options.wholeWords) pcre2_set_compile_extra_options(compile.context, PCRE2_EXTRA_MATCH_WORD);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code =
      pcre2_compile(Units(pattern), pattern.size(), flags, &error, &offset, compile.context);
  if (code == nullptr) {
    problem = PcreMessage(error) + " at offset " + std::to_string(offset);
    return nullptr;
  }
  // Without the JIT (no executable memory to be had) the interpreter does
  // the same work, only slower.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return code;
}

MatchStatus StatusOf(int error) {
  switch (error) {
    case PCRE2_ERROR_NOMATCH:
      return MatchStatus::NoMore;
    case PCRE2_ERROR_MATCHLIMIT:
      return MatchStatus::MatchLimit;
    // The JIT's stack is its depth.
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
      return MatchStatus::DepthLimit;
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_NOMEMORY:
      return MatchStatus::HeapLimit;
    default:
      return MatchStatus::Failed;
  }
}

}  // namespace

std::string PcreMessage(int error) {
  PCRE2_UCHAR message[256];
  const int length = pcre2_get_error_message(error, message, sizeof message);
  if (length < 0) return "error " + std::to_string(error);
  return std::string(reinterpret_cast<const char*>(message), static_cast<size_t>(length));
}

std::unique_ptr<PatternMatcher> PatternMatcher::Compile(std::string_view pattern,
                                                        const PatternOptions& options,
                                                        std::string& problem) {
  const uint32_t flags = CompileOptions(options);
  pcre2_code* code = CompileCode(pattern, options, flags, problem);
  if (code == nullptr) return nullptr;
  // Some patterns compile only with UTF-8 (\x{100}): they have no second code.
  std::string ignored;
  pcre2_code* asciiCode =
      options.bytes ? nullptr : CompileCode(pattern, options, flags & ~kUtf8, ignored);
  return std::unique_ptr<PatternMatcher>(
      new PatternMatcher(code, asciiCode, !options.bytes, options.matchLimit));
}

PatternMatcher::~PatternMatcher() {
  pcre2_code_free(asciiCode_);
  pcre2_code_free(code_);
}

const pcre2_code* PatternMatcher::CodeFor(std::span<const char> text) const {
  return asciiCode_ != nullptr && IsAscii(text) ? asciiCode_ : code_;
}

bool IsAscii(std::span<const char> text) {
  uint64_t high = 0;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    high |= word;
  }
  for (; at < text.size(); ++at) high |= static_cast<uint8_t>(text[at]);
  return (high & 0x8080808080808080u) == 0;
}

uint32_t PatternMatcher::Groups() const {
  uint32_t count = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &count);
  return count;
}

bool PatternMatcher::HasGroup(std::string_view name) const {
  const std::string terminated(name);
  const int number = pcre2_substring_number_from_name(code_, Units(terminated));
  // A name given to several groups (?J) exists all the same.
  return number >= 0 || number == PCRE2_ERROR_NOUNIQUESUBSTRING;
}

MatchScratch::MatchScratch(const PatternMatcher& matcher)
    : data_(pcre2_match_data_create_from_pattern(matcher.Code(), nullptr)),
      context_(pcre2_match_context_create(nullptr)),
      stack_(pcre2_jit_stack_create(kJitStackStart, kJitStackMost, nullptr)) {
  if (context_ == nullptr) return;
  pcre2_set_match_limit(context_, matcher.MatchLimit());
  pcre2_set_heap_limit(context_, kHeapLimitKib);
  if (stack_ != nullptr) pcre2_jit_stack_assign(context_, nullptr, stack_);
}

MatchScratch::~MatchScratch() {
  pcre2_jit_stack_free(stack_);
  pcre2_match_context_free(context_);
  pcre2_match_data_free(data_);
}

MatchCursor::MatchCursor(const pcre2_code* code, MatchScratch& scratch, std::span<const char> text)
    : code_(code), scratch_(scratch), text_(text) {}

MatchStatus MatchCursor::Next() {
  if (scratch_.Data() == nullptr || scratch_.Context() == nullptr) {
    return StatusOf(PCRE2_ERROR_NOMEMORY);
  }
  // After an empty match the same place may still start a longer one.
  const uint32_t options = lastEmpty_ ? PCRE2_NOTEMPTY_ATSTART : 0;
  const int result = pcre2_match(code_, Units({text_.data(), text_.size()}), text_.size(), from_,
                                 options, scratch_.Data(), scratch_.Context());
  if (result < 0) {
    error_ = result;
    return StatusOf(result);
  }
  const PCRE2_SIZE* groups = pcre2_get_ovector_pointer(scratch_.Data());
  start_ = groups[0];
  end_ = groups[1];
  lastEmpty_ = start_ == end_;
  from_ = end_;
  return MatchStatus::Found;
}

const char* LimitWords(MatchStatus status) {
  switch (status) {
    case MatchStatus::MatchLimit:
      return "match limit";
    case MatchStatus::DepthLimit:
      return "depth limit";
    case MatchStatus::HeapLimit:
      return "heap limit";
    case MatchStatus::Found:
    case MatchStatus::NoMore:
    case MatchStatus::Failed:
      break;
  }
  return "";
}
