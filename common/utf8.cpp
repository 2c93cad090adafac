#include "common/utf8.h"

#include <cstdint>

namespace {

// What a lead byte allows: the length of its character and the range of the
// byte after it, which is where overlong forms, surrogates and code points
// past U+10FFFF are told apart.
struct LeadRule {
  size_t length;  // 0: this byte starts no character
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
};

LeadRule RuleFor(uint8_t lead) {
  if (lead < 0x80) return {1};
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead == 0xE0) return {3, 0xA0};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0};
}

uint8_t ByteAt(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]);
}

}  // namespace

size_t Utf8CharLength(std::string_view text) {
  if (text.empty()) return 0;
  const LeadRule rule = RuleFor(ByteAt(text, 0));
  if (rule.length == 0 || text.size() < rule.length) return 0;
  if (rule.length > 1 && (ByteAt(text, 1) < rule.low || ByteAt(text, 1) > rule.high)) return 0;
  for (size_t at = 2; at < rule.length; ++at) {
    if (ByteAt(text, at) < 0x80 || ByteAt(text, at) > 0xBF) return 0;
  }
  return rule.length;
}
