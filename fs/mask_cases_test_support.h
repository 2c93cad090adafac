// Masks and names with the verdict a Windows listing gives them. The name
// matcher is checked against it directly, and the directory search of each
// platform on real files.
#pragma once

struct MaskCase {
  const char* pattern;
  const char* name;
  bool matches;
};

inline constexpr MaskCase kMaskCases[] = {
    {"*.*", "report.txt", true},
    {"*.*", "README", true},  // no dot in the name
    {"*.*", "archive.tar.gz", true},
    {"*", "README", true},
    {"*", "a.b", true},
    {"*.txt", "notes.txt", true},
    {"*.txt", "NOTES.TXT", true},  // letters regardless of case
    {"*.TXT", "notes.txt", true},
    {"*.txt", "notes.txt.bak", false},
    {"*.txt", "notes.tx", false},
    {"*.txt", "txt", false},
    {"*.txt", "a.b.txt", true},
    {"a?", "a", false},
    {"a.?", "a", false},
    {"abc?", "abc", false},
    {"a?c", "a.c", true},
    {"a.**", "a", true},
    {"*.b", "a.b.b", true},
    {"*.b*", "x.b.y", true},
    {"a?c", "abc", true},
    {"a?c", "aXc", true},
    {"a?c", "ac", false},
    {"a?c", "abbc", false},
    {"???", "abc", true},
    {"???", "abcd", false},
    {"a*b?c", "ab1c", true},
    {"a*b?c", "aXXXbYc", true},
    {"a*b?c", "abc", false},
    {"a*b?c", "abXcYb1c", true},
    {"*b*", "abc", true},
    {"*b*", "ac", false},
    {"a.*", "a", true},
    {"a.*", "a.x", true},
    {"a.*", "ab", false},
    {"data", "DATA", true},
    {"data", "data1", false},
    {"d*a", "da", true},
    {"*a*a*a", "aaa", true},
    {"*a*a*a", "aa", false},
};
