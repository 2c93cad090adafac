// A pattern job's replacement as a stream of edits, beside the block
// matcher's (ScanIntoSink): every match, searched up to the content's first
// NUL byte (or through the whole buffer, as the block matcher), becomes one edit with its
// template's expansion, handed to the same sinks. A file in which a match hits a limit is left
// untouched, so every match is found before the sink hears of the file: the edits are held while
// they fit in a bounded buffer and found again when they do not.
#pragma once

#include <cstdint>
#include <string>

#include "engine/edit_scan.h"
#include "engine/pattern_job.h"

// One parallel job's pattern scan, kept from file to file.
class PatternScan {
 public:
  explicit PatternScan(const PatternJob& job);

  // As ScanIntoSink. A file left alone (a limit hit) gets no replacements,
  // never reaches the sink, and problem says why; otherwise problem is empty.
  ScanResult Scan(const RewriteTarget& target, RewriteSink& sink, TextEnd end,
                  std::string& problem);

 private:
  bool Hold(const MatchCursor& cursor, std::span<const char> text);
  int Expand(std::span<const char> text);
  std::string_view Replacement() const;
  void HandHeld(RewriteSink& sink) const;
  void HandAgain(std::span<const char> text, RewriteSink& sink);

  const PatternJob& job_;
  MatchScratch scratch_;
  // The template's case changes of text beyond ASCII follow Unicode only
  // with the UTF-8 code.
  bool asciiTemplate_;
  const pcre2_code* code_ = nullptr;  // the file's
  std::string expanded_;
  // The held edits, each as varints: its distance from the end of the edit
  // before it, its length and, unless the template is constant, the length
  // of its replacement followed by the replacement's bytes. Dense files
  // hold two or three bytes a match.
  std::string held_;
  size_t heldEnd_ = 0;  // where the last held edit ends in the text
  int expandError_ = 0;
};
