// The pattern scan against a model of its own: for a family of simple
// patterns (letters, ., classes, ?, * and +, two alternatives) over random
// text, a plain backtracking matcher written here, with Perl's order of
// trying, gives what every match must be replaced with.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/pattern_scan.h"
#include "fs/native_folder.h"

namespace {

// One item of a pattern: the bytes it matches and how often.
struct Item {
  std::string text;  // the item as written
  std::string set;   // the bytes it matches
  char repeat;       // '\0', '?', '*' or '+'
};

using Sequence = std::vector<Item>;

struct Pattern {
  std::string text;
  std::vector<Sequence> alternatives;
};

constexpr char kAlphabet[] = "abc \n";

Item RandomAtom(std::mt19937& random) {
  switch (random() % 5) {
    case 0:
      return {".", "abc ", '\0'};  // no line end
    case 1:
      return {"[ab]", "ab", '\0'};
    case 2:
      return {"[^a\\n]", "bc ", '\0'};
    default: {
      const char letter = "abc"[random() % 3];
      return {std::string(1, letter), std::string(1, letter), '\0'};
    }
  }
}

Sequence RandomSequence(std::mt19937& random, std::string& text) {
  Sequence sequence;
  const size_t length = 1 + random() % 3;
  for (size_t i = 0; i < length; ++i) {
    Item item = RandomAtom(random);
    item.repeat = "\0\0?*+"[random() % 5];
    text += item.text;
    if (item.repeat != '\0') text += item.repeat;
    sequence.push_back(item);
  }
  return sequence;
}

Pattern RandomPattern(std::mt19937& random) {
  Pattern pattern;
  pattern.alternatives.push_back(RandomSequence(random, pattern.text));
  if (random() % 3 == 0) {
    pattern.text += '|';
    pattern.alternatives.push_back(RandomSequence(random, pattern.text));
  }
  return pattern;
}

// The model: the end of the first match at start in Perl's order (greedy
// repeats longest first, alternatives left to right), and none that is
// empty when nonEmpty.
class Model {
 public:
  Model(const Pattern& pattern, const std::string& text) : pattern_(pattern), text_(text) {}

  std::optional<size_t> MatchAt(size_t start, bool nonEmpty) const {
    for (const Sequence& sequence : pattern_.alternatives) {
      const auto end = Rest(sequence, 0, start, start, nonEmpty);
      if (end) return end;
    }
    return std::nullopt;
  }

 private:
  bool Fits(const Item& item, size_t at) const {
    return at < text_.size() && item.set.find(text_[at]) != std::string::npos;
  }

  std::optional<size_t> Rest(const Sequence& sequence, size_t index, size_t at, size_t start,
                             bool nonEmpty) const {
    if (index == sequence.size()) {
      if (nonEmpty && at == start) return std::nullopt;
      return at;
    }
    const Item& item = sequence[index];
    size_t most = item.repeat == '\0' || item.repeat == '?' ? 1 : text_.size();
    size_t count = 0;
    while (count < most && Fits(item, at + count)) ++count;
    const size_t least = item.repeat == '\0' || item.repeat == '+' ? 1 : 0;
    for (size_t taken = count + 1; taken-- > least;) {
      const auto end = Rest(sequence, index + 1, at + taken, start, nonEmpty);
      if (end) return end;
    }
    return std::nullopt;
  }

  const Pattern& pattern_;
  const std::string& text_;
};

// Every match as the scan must find it, each replaced by "<" match ">".
std::string ModelReplace(const Pattern& pattern, const std::string& text) {
  const Model model(pattern, text);
  std::string result;
  size_t from = 0;
  size_t copied = 0;
  bool lastEmpty = false;
  while (from <= text.size()) {
    std::optional<size_t> end;
    size_t start = from;
    for (; start <= text.size() && !end; ++start)
      end = model.MatchAt(start, lastEmpty && start == from);
    if (!end) break;
    --start;
    result += text.substr(copied, start - copied) + "<" + text.substr(start, *end - start) + ">";
    copied = *end;
    lastEmpty = *end == start;
    from = *end;
  }
  return result + text.substr(copied);
}

// Applies the edits to the text, as the file writer would.
class ApplyingSink final : public RewriteSink {
 public:
  void Begin(const RewriteTarget& target) override {
    original_ = std::string(target.original.data(), target.original.size());
    result_.clear();
    copied_ = 0;
  }
  void Edit(const FileEdit& edit) override {
    result_ += original_.substr(copied_, edit.offset - copied_);
    result_ += edit.replacement;
    copied_ = edit.offset + edit.length;
  }
  RewriteResult Finish() override {
    result_ += original_.substr(copied_);
    return {FileOutcome::Rewritten, 0};
  }
  const std::string& Result() const { return result_; }

 private:
  std::string original_;
  std::string result_;
  size_t copied_ = 0;
};

std::string RandomText(std::mt19937& random) {
  std::string text(random() % 40, ' ');
  for (char& c : text) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
  return text;
}

TEST(PatternModel, SimplePatternsOnRandomTextMatchAsTheModelSays) {
  std::mt19937 random(20240515);
  const NativeFolder nowhere;
  const std::string name = "text";
  for (int round = 0; round < 400; ++round) {
    const Pattern pattern = RandomPattern(random);
    std::string problem;
    const auto job = MakePatternJob(pattern.text, "<$0>", {}, problem);
    ASSERT_NE(job, nullptr) << pattern.text << ": " << problem;
    PatternScan scan(*job);
    for (int each = 0; each < 10; ++each) {
      const std::string text = RandomText(random);
      const RewriteTarget target{nowhere, name, name,   {}, {text.data(), text.size()},
                                 false,   0,    nullptr};
      ApplyingSink sink;
      const ScanResult result = scan.Scan(target, sink, TextEnd::FirstNul, problem);
      ASSERT_EQ(problem, "");
      const std::string scanned = result.replacements == 0 ? text : sink.Result();
      ASSERT_EQ(scanned, ModelReplace(pattern, text))
          << "pattern " << pattern.text << " text \"" << text << "\"";
    }
  }
}

}  // namespace
