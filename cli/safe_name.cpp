#include "cli/safe_name.h"

#include <array>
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

// The length of the valid UTF-8 character that starts the text, or 0.
size_t ValidLength(std::string_view text) {
  const LeadRule rule = RuleFor(ByteAt(text, 0));
  if (rule.length == 0 || text.size() < rule.length) return 0;
  if (rule.length > 1 && (ByteAt(text, 1) < rule.low || ByteAt(text, 1) > rule.high)) return 0;
  for (size_t at = 2; at < rule.length; ++at) {
    if (ByteAt(text, at) < 0x80 || ByteAt(text, at) > 0xBF) return 0;
  }
  return rule.length;
}

// C0, DEL, and C1 (U+0080-U+009F, encoded C2 80 to C2 9F).
bool IsControl(std::string_view character) {
  const uint8_t first = ByteAt(character, 0);
  if (character.size() == 1) return first < 0x20 || first == 0x7F;
  return character.size() == 2 && first == 0xC2 && ByteAt(character, 1) <= 0x9F;
}

// The length of the character that starts the text if it may reach the
// terminal as it is, or 0.
size_t PrintableLength(std::string_view text) {
  const size_t length = ValidLength(text);
  return length != 0 && !IsControl(text.substr(0, length)) ? length : 0;
}

bool NeedsEscapes(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = PrintableLength(bytes.substr(at));
    if (length == 0) return true;
    at += length;
  }
  return false;
}

void AppendByteEscape(std::string& out, uint8_t byte) {
  constexpr std::string_view kNamed = "abtnvfr";  // for bytes 7 to 13
  if (byte >= 7 && byte <= 13) {
    out += '\\';
    out += kNamed[byte - 7];
    return;
  }
  constexpr std::string_view kHex = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Byte by byte past anything not printable: the second byte of a C1 control
// is then a stray continuation byte and gets its own \xHH.
void AppendEscaped(std::string& out, std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const std::string_view rest = bytes.substr(at);
    const size_t length = PrintableLength(rest);
    if (length == 0) {
      AppendByteEscape(out, ByteAt(rest, 0));
      ++at;
      continue;
    }
    if (rest[0] == '"' || rest[0] == '\\') out += '\\';
    out.append(rest.substr(0, length));
    at += length;
  }
}

}  // namespace

std::string SafeName(std::string_view bytes) {
  if (!NeedsEscapes(bytes)) return std::string(bytes);
  std::string out = "\"";
  AppendEscaped(out, bytes);
  out += '"';
  return out;
}
