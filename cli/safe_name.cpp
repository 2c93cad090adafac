#include "cli/safe_name.h"

#include <cstdint>

#include "common/utf8.h"

namespace {

uint8_t ByteAt(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]);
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
  const size_t length = Utf8CharLength(text);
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
