/*
 * Turns command-line escapes into bytes in one left-to-right pass, copying plain characters and
 * stopping with a message at the first bad escape.
 */
#include "cli/escapes.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string DecodeEscapes(std::string_view text, std::string& decoded) {
  decoded.clear();
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      decoded += text[i];
      continue;
    }
    // Steps onto the character after the backslash; a trailing backslash has none.
    if (++i == text.size()) return "a backslash ends the text; write \\\\ for a backslash";
    switch (text[i]) {
      case 'n':
        decoded += '\n';
        break;
      case 'r':
        decoded += '\r';
        break;
      case 't':
        decoded += '\t';
        break;
      case '\\':
        decoded += '\\';
        break;
      case 'x': {
        // Each digit is checked against the length first, so a tail like \x4 reads -1 rather than
        // past the text.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) return "\\x needs two hex digits, as in \\x0A";
        // For \x4A: 4*16+10 = 74.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return std::string("unknown escape \\") + text[i] + " (known: \\n \\r \\t \\\\ \\xHH)";
    }
  }
  return {};
}
