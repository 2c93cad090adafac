#include "engine/edit_scan.h"

#include "engine/block_matcher.h"

namespace {

// The matcher counts in 32 bits; files beyond that are never held whole.
bool FindNext(BlockFinder finder, std::span<const char> pattern, std::span<const char> content,
              uint64_t from, uint64_t& at) {
  bool found = false;
  uint32_t position = 0;
  // Searching from `from` onwards sees only bytes after the last occurrence,
  // which all lie before the text's end, so the answer is that of a search
  // over the whole content starting there.
  finder(pattern, content.subspan(from), 0, found, position);
  at = from + position;
  return found;
}

}  // namespace

ScanResult ScanIntoSink(const ReplaceTask& task, const RewriteTarget& target, RewriteSink& sink) {
  const BlockFinder finder = task.casesensitive != 0 ? FindBlockExact : FindBlockFolded;
  const std::span<const char> pattern(task.find.data(), task.find.size());
  const std::span<const char> content = target.original;
  uint64_t at = 0;
  if (task.find.empty() || !FindNext(finder, pattern, content, 0, at)) return {0, {}};
  sink.Begin(target);
  uint32_t replacements = 0;
  do {
    sink.Edit({at, task.find.size(), task.replace});
    ++replacements;
  } while (FindNext(finder, pattern, content, at + task.find.size(), at));
  return {replacements, sink.Finish()};
}
