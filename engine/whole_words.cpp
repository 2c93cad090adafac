#include "engine/whole_words.h"

#include <cstring>

namespace {

bool BoundaryBetween(std::span<const char> text, size_t at) {
  const bool before = at > 0 && IsWordByte(text[at - 1]);
  const bool after = at < text.size() && IsWordByte(text[at]);
  return before != after;
}

}  // namespace

bool IsWordByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '_' || byte >= 0x80;
}

namespace {

// The whole words of a text that ends at its first NUL byte, as every
// block search does.
uint32_t FindWholeWordsUpToNul(bool folded, std::span<const char> pattern,
                               std::span<const char> text, OccurrenceVisitor visit, void* context) {
  const BlockFinder find = folded ? FindBlockFolded : FindBlockExact;
  uint32_t found = 0;
  uint32_t start = 0;
  for (;;) {
    bool occurs = false;
    uint32_t position = 0;
    find(pattern, text, start, occurs, position);
    if (!occurs) return found;
    const size_t end = position + pattern.size();
    if (BoundaryBetween(text, position) && BoundaryBetween(text, end)) {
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

// A NUL byte is not a word byte and no occurrence holds one, so a text
// searched whole is its NUL-free runs searched one by one.
uint32_t FindEveryWholeWord(bool folded, std::span<const char> pattern, std::span<const char> text,
                            OccurrenceVisitor visit, void* context, TextEnd end) {
  if (end == TextEnd::FirstNul) {
    return FindWholeWordsUpToNul(folded, pattern, text, visit, context);
  }
  uint32_t found = 0;
  size_t from = 0;
  while (from < text.size()) {
    const void* nul = std::memchr(text.data() + from, 0, text.size() - from);
    const size_t to =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : text.size();
    Shifted shifted{visit, context, static_cast<uint32_t>(from)};
    found += FindWholeWordsUpToNul(folded, pattern, text.subspan(from, to - from), VisitShifted,
                                   &shifted);
    from = to + 1;
  }
  return found;
}
