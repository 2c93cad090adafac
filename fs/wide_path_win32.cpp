/*
 * Converts text between UTF-8 and UTF-16 with the system's code-page calls and builds the path
 * forms the wide file calls take. FullPathOf resolves a path through GetFullPathNameW.
 * LongPathForm prefixes a full path with "\\?\", or, for a share, swaps its leading two
 * backslashes for "\\?\UNC\". SystemPathOf chains the two.
 */
#include "fs/wide_path_win32.h"

#include <windows.h>

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kUncStart = L"\\\\";

// GetFullPathNameW answers with the size it needs when the buffer is short.
std::wstring FullWidePath(const std::wstring& path) {
  // The buffer starts at MAX_PATH. An answer not below the buffer size is the size needed,
  // terminator included, so the string grows to it and the call repeats. An answer that fits is
  // the written length, and the resize cuts the string to it.
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    const bool fitted = length < full.size();
    full.resize(length);
    if (fitted) return full;
  }
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call, given no buffer, returns the length needed, and the second call fills a string
  // of exactly that length.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// A path already in the long form is taken as it is.
std::string FullPathOf(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  if (wide.starts_with(kLongPrefix)) return path;
  return Utf8FromWide(FullWidePath(wide));
}

std::wstring LongPathForm(std::string_view fullPath) {
  std::wstring full = WideFromUtf8(fullPath);
  if (full.empty() || full.starts_with(kLongPrefix)) return full;
  std::wstring form;
  // "\\server\share\a" becomes "\\?\UNC\server\share\a", because only the part after the two
  // leading backslashes is appended.
  if (full.starts_with(kUncStart)) {
    form.append(kLongUncPrefix).append(full, kUncStart.size());
  } else {
    form.append(kLongPrefix).append(full);
  }
  return form;
}

std::wstring SystemPathOf(const std::string& path) {
  return LongPathForm(FullPathOf(path));
}
