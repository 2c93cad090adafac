#include "engine/whole_words.h"

#include <cstring>

bool IsWordByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '_' || byte >= 0x80;
}

namespace {

// A run of text without NUL bytes, with what lies on either side of it.
struct Run {
  std::span<const char> text;
  std::optional<char> before;  // the byte before it; none at the text's start
  bool last;                   // nothing of the text follows it unread
};

bool BoundaryBetween(const Run& run, size_t at) {
  const bool before = at > 0 ? IsWordByte(run.text[at - 1]) : run.before && IsWordByte(*run.before);
  const bool after = at < run.text.size() && IsWordByte(run.text[at]);
  return before != after;
}

// The whole words of a run, as the block finders see it (up to its first NUL
// byte). One that ends at the run's end is decided only when the run is the
// last: otherwise the byte after it is still unread, and the search stops.
uint32_t FindWholeWordsInRun(bool folded, std::span<const char> pattern, const Run& run,
                             OccurrenceVisitor visit, void* context) {
  const BlockFinder find = folded ? FindBlockFolded : FindBlockExact;
  uint32_t found = 0;
  uint32_t start = 0;
  for (;;) {
    bool occurs = false;
    uint32_t position = 0;
    find(pattern, run.text, start, occurs, position);
    if (!occurs) return found;
    const size_t end = position + pattern.size();
    if (end == run.text.size() && !run.last) return found;
    if (BoundaryBetween(run, position) && BoundaryBetween(run, end)) {
      visit(context, position);
      ++found;
      start = static_cast<uint32_t>(end);
    } else {
      start = position + 1;
    }
  }
}

struct Shifted {
  OccurrenceVisitor visit;
  void* context;
  uint32_t by;
};

void VisitShifted(void* context, uint32_t position) {
  const auto& shifted = *static_cast<const Shifted*>(context);
  shifted.visit(shifted.context, shifted.by + position);
}

}  // namespace

uint32_t FindEveryWholeWord(bool folded, std::span<const char> pattern, std::span<const char> text,
                            OccurrenceVisitor visit, void* context, TextEnd end) {
  return FindWholeWordsInWindow(folded, pattern, text, std::nullopt, true, visit, context, end);
}

// A NUL byte is not a word byte and no occurrence holds one, so a text
// searched whole is its NUL-free runs searched one by one.
uint32_t FindWholeWordsInWindow(bool folded, std::span<const char> pattern,
                                std::span<const char> window, std::optional<char> before, bool last,
                                OccurrenceVisitor visit, void* context, TextEnd end) {
  if (end == TextEnd::FirstNul) {
    return FindWholeWordsInRun(folded, pattern, {window, before, last}, visit, context);
  }
  uint32_t found = 0;
  size_t from = 0;
  while (from < window.size()) {
    const void* nul = std::memchr(window.data() + from, 0, window.size() - from);
    const size_t to =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - window.data()) : window.size();
    const Run run{window.subspan(from, to - from), from == 0 ? before : '\0',
                  to < window.size() || last};
    Shifted shifted{visit, context, static_cast<uint32_t>(from)};
    found += FindWholeWordsInRun(folded, pattern, run, VisitShifted, &shifted);
    from = to + 1;
  }
  return found;
}
