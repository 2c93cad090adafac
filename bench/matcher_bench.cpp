// The block matcher side by side with glibc's memmem and with the
// step-by-step reference. Each run finds every occurrence in one text, one
// search after another from the end of the last occurrence, the way a file
// is rewritten. Texts are lower-case letters, spaces and line ends; patterns
// are lower-case letters. "none": the pattern holds a digit in its middle and
// never occurs; "dense": the pattern is planted every 4 × its length bytes.
#include <benchmark/benchmark.h>
#include <string.h>

#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <string>

#include "engine/block_matcher.h"
#include "engine/block_matcher_reference.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;

std::string RandomLetters(std::mt19937& random, size_t length) {
  std::string letters(length, ' ');
  for (char& c : letters) c = static_cast<char>('a' + random() % 26);
  return letters;
}

// The same letters for every case of one length, made once.
const std::string& BaseText(size_t length) {
  static std::map<size_t, std::string> texts;
  std::string& text = texts[length];
  if (text.empty()) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz \n";
    std::minstd_rand random(1);
    text.resize(length);
    for (char& c : text) c = kAlphabet[(random() >> 8) % (sizeof kAlphabet - 1)];
  }
  return text;
}

struct Scenario {
  std::string pattern;
  std::string text;
};

Scenario MakeScenario(size_t textLength, size_t patternLength, bool dense) {
  std::mt19937 random(static_cast<uint32_t>(patternLength));
  Scenario s{RandomLetters(random, patternLength), BaseText(textLength)};
  if (dense) {
    for (size_t at = 0; at + patternLength <= textLength; at += 4 * patternLength) {
      s.text.replace(at, patternLength, s.pattern);
    }
  } else {
    s.pattern[patternLength / 2] = '7';
  }
  return s;
}

uint64_t CountWithFinder(BlockFinder finder, const Scenario& s) {
  const std::span<const char> pattern(s.pattern);
  const std::span<const char> text(s.text);
  uint64_t count = 0;
  uint32_t start = 0;
  for (;;) {
    bool found = false;
    uint32_t position = 0;
    finder(pattern, text.subspan(start), 0, found, position);
    if (!found) return count;
    ++count;
    start += position + static_cast<uint32_t>(s.pattern.size());
  }
}

uint64_t CountWithMemmem(const Scenario& s) {
  uint64_t count = 0;
  size_t start = 0;
  for (;;) {
    const void* hit =
        memmem(s.text.data() + start, s.text.size() - start, s.pattern.data(), s.pattern.size());
    if (hit == nullptr) return count;
    ++count;
    start = static_cast<size_t>(static_cast<const char*>(hit) - s.text.data()) + s.pattern.size();
  }
}

// The reference re-measures the rest of the text at every search, so a run
// over many occurrences in a long text takes hours: those are left out.
bool ReferenceFeasible(size_t textLength, size_t patternLength, bool dense) {
  return !dense || (textLength <= kMiB && patternLength >= 16);
}

void RegisterScenario(size_t textLength, size_t patternLength, bool dense) {
  const auto* s = new Scenario(MakeScenario(textLength, patternLength, dense));
  const std::string name = std::string(dense ? "dense" : "none") + "/" +
                           std::to_string(textLength / kMiB) + "MiB/p" +
                           std::to_string(patternLength) + "/";
  const auto finish = [textLength](benchmark::State& state, uint64_t count) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * textLength));
    state.counters["found"] = static_cast<double>(count);
  };
  const auto add = [&](const char* what, BlockFinder finder) {
    benchmark::RegisterBenchmark((name + what).c_str(), [s, finder, finish](benchmark::State& st) {
      uint64_t count = 0;
      for (auto _ : st) benchmark::DoNotOptimize(count = CountWithFinder(finder, *s));
      finish(st, count);
    })->Unit(benchmark::kMicrosecond);
  };
  benchmark::RegisterBenchmark((name + "memmem").c_str(), [s, finish](benchmark::State& st) {
    uint64_t count = 0;
    for (auto _ : st) benchmark::DoNotOptimize(count = CountWithMemmem(*s));
    finish(st, count);
  })->Unit(benchmark::kMicrosecond);
  add("exact", FindBlockExact);
  add("folded", FindBlockFolded);
  if (ReferenceFeasible(textLength, patternLength, dense)) {
    add("reference-exact", ReferenceFindBlockExact);
    add("reference-folded", ReferenceFindBlockFolded);
  }
}

}  // namespace

int main(int argc, char** argv) {
  BuildUpperTable();
  for (const size_t textLength : {kMiB, 64 * kMiB}) {
    for (const size_t patternLength : {1, 4, 16, 64, 1024}) {
      for (const bool dense : {false, true}) RegisterScenario(textLength, patternLength, dense);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
