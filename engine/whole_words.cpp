#include "engine/whole_words.h"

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

uint32_t FindEveryWholeWord(bool folded, std::span<const char> pattern, std::span<const char> text,
                            OccurrenceVisitor visit, void* context) {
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
