// What a job must make of a file's bytes, written out plainly for the tests:
// every occurrence of find, left to right and never overlapping, lying wholly
// before the first NUL byte (or anywhere), becomes replace.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

// With pastNul, the whole text is searched, NUL bytes and all (a binary file
// with --binary).
inline std::string ReferenceReplace(const std::string& text, const std::string& find,
                                    const std::string& replace, uint32_t& count,
                                    bool pastNul = false) {
  const size_t searchable = pastNul ? text.size() : std::min(text.find('\0'), text.size());
  std::string result;
  size_t from = 0;
  for (size_t at = text.find(find); at != std::string::npos && at + find.size() <= searchable;
       at = text.find(find, from)) {
    result += text.substr(from, at - from) + replace;
    from = at + find.size();
    ++count;
  }
  return result + text.substr(from);
}
