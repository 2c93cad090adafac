#include "common/text.h"

#include <algorithm>
#include <cstring>

uint32_t TextLength(std::span<const char> buffer) {
  const void* nul = std::memchr(buffer.data(), 0, buffer.size());
  if (nul == nullptr) return static_cast<uint32_t>(buffer.size());
  return static_cast<uint32_t>(static_cast<const char*>(nul) - buffer.data());
}

namespace {

// Writes length bytes of text at offset, then a NUL if room is left.
// memmove, because the text may lie inside the destination itself.
void PutText(const char* text, size_t length, std::span<char> destination, size_t offset) {
  std::memmove(destination.data() + offset, text, length);
  if (offset + length < destination.size()) destination[offset + length] = '\0';
}

size_t Fitting(std::span<const char> source, size_t room) {
  return std::min<size_t>(TextLength(source), room);
}

}  // namespace

void TextAssign(std::span<const char> source, std::span<char> destination) {
  PutText(source.data(), Fitting(source, destination.size()), destination, 0);
}

void TextAppend(std::span<const char> source, std::span<char> destination) {
  const size_t used = TextLength(destination);
  PutText(source.data(), Fitting(source, destination.size() - used), destination, used);
}

void TextConcat(std::span<const char> first, std::span<const char> second,
                std::span<char> destination) {
  const size_t firstLength = Fitting(first, destination.size());
  const size_t secondLength = Fitting(second, destination.size() - firstLength);
  // The second text goes in first: when destination is the first source, the
  // bytes it still needs lie before the second text's place and stay intact;
  // when destination is the second source, those bytes are read by the memmove
  // before the first text overwrites them.
  PutText(second.data(), secondLength, destination, firstLength);
  std::memmove(destination.data(), first.data(), firstLength);
}
