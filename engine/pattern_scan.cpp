#include "engine/pattern_scan.h"

#include <cstring>

namespace {

// The most the held edits of one file take; beyond, the matches are found
// a second time instead (the densest files), so a job's memory stays at its
// largest file plus a few MiB.
constexpr size_t kHeldBytes = 4 << 20;

// Seven bits a byte, the lowest first; the high bit says that more follow.
void PutVarint(uint64_t value, std::string& out) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

uint64_t TakeVarint(const char*& at) {
  uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
}

std::span<const char> UpToNul(std::span<const char> content) {
  const void* nul = std::memchr(content.data(), 0, content.size());
  if (nul == nullptr) return content;
  return content.first(static_cast<size_t>(static_cast<const char*>(nul) - content.data()));
}

std::string Problem(MatchStatus status, int error) {
  if (status == MatchStatus::Failed) {
    return "the pattern cannot be matched in this file: " + PcreMessage(error) + "; left alone";
  }
  std::string problem = "pattern too costly for this file: ";
  return problem.append(LimitWords(status)).append("; left alone");
}

}  // namespace

PatternScan::PatternScan(const PatternJob& job)
    : job_(job),
      scratch_(*job.matcher),
      asciiTemplate_(IsAscii({job.replacement.Source().data(), job.replacement.Source().size()})) {}

ScanResult PatternScan::Scan(const RewriteTarget& target, RewriteSink& sink, TextEnd end,
                             std::string& problem) {
  const std::span<const char> text =
      end == TextEnd::FirstNul ? UpToNul(target.original) : target.original;
  code_ = asciiTemplate_ ? job_.matcher->CodeFor(text) : job_.matcher->Code();
  held_.clear();
  heldEnd_ = 0;
  expandError_ = 0;
  bool holding = true;
  uint32_t matches = 0;
  MatchCursor cursor(code_, scratch_, text);
  MatchStatus status = MatchStatus::Found;
  while ((status = cursor.Next()) == MatchStatus::Found) {
    ++matches;
    if (holding) holding = Hold(cursor, text);
    if (expandError_ != 0) break;
  }
  problem.clear();
  if (expandError_ != 0) problem = Problem(MatchStatus::Failed, expandError_);
  if (status != MatchStatus::Found && status != MatchStatus::NoMore) {
    problem = Problem(status, cursor.Error());
  }
  if (!problem.empty() || matches == 0) return {0, {}};
  sink.Begin(target);
  if (holding) {
    HandHeld(sink);
  } else {
    HandAgain(text, sink);
  }
  return {matches, sink.Finish()};
}

// False once the held edits would outgrow their room; they are dropped then.
bool PatternScan::Hold(const MatchCursor& cursor, std::span<const char> text) {
  if (Expand(text) != 0) return false;
  PutVarint(cursor.Start() - heldEnd_, held_);
  PutVarint(cursor.End() - cursor.Start(), held_);
  if (!job_.replacement.Constant()) {
    PutVarint(expanded_.size(), held_);
    held_.append(expanded_);
  }
  heldEnd_ = cursor.End();
  if (held_.size() <= kHeldBytes) return true;
  held_.clear();
  return false;
}

// The expansion for the last match, in expanded_.
int PatternScan::Expand(std::span<const char> text) {
  if (job_.replacement.Constant()) return 0;
  expandError_ = ExpandTemplate(job_.replacement, code_, scratch_, text, expanded_);
  return expandError_;
}

std::string_view PatternScan::Replacement() const {
  return job_.replacement.Constant() ? job_.replacement.Text() : expanded_;
}

void PatternScan::HandHeld(RewriteSink& sink) const {
  const bool constant = job_.replacement.Constant();
  const char* at = held_.data();
  const char* const end = at + held_.size();
  uint64_t offset = 0;
  while (at < end) {
    offset += TakeVarint(at);
    const uint64_t length = TakeVarint(at);
    std::string_view replacement = job_.replacement.Text();
    if (!constant) {
      const auto size = static_cast<size_t>(TakeVarint(at));
      replacement = std::string_view(at, size);
      at += size;
    }
    sink.Edit({offset, length, replacement});
    offset += length;
  }
}

// Matching and expanding count steps, not time: the second search finds
// exactly what the first did, limits included.
void PatternScan::HandAgain(std::span<const char> text, RewriteSink& sink) {
  MatchCursor cursor(code_, scratch_, text);
  while (cursor.Next() == MatchStatus::Found) {
    Expand(text);
    sink.Edit({cursor.Start(), cursor.End() - cursor.Start(), Replacement()});
  }
}
