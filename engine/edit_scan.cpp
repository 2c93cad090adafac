#include "engine/edit_scan.h"

#include "engine/block_matcher.h"
#include "engine/whole_words.h"

namespace {

struct ScanState {
  const ReplaceTask& task;
  const RewriteTarget& target;
  RewriteSink& sink;
  bool begun;
};

// The sink hears of the file only once it has an occurrence.
void HandOver(void* context, uint32_t position) {
  ScanState& state = *static_cast<ScanState*>(context);
  if (!state.begun) {
    state.sink.Begin(state.target);
    state.begun = true;
  }
  state.sink.Edit({position, state.task.find.size(), state.task.replace});
}

}  // namespace

ScanResult ScanIntoSink(const ReplaceTask& task, const RewriteTarget& target, RewriteSink& sink,
                        bool wholeWords) {
  ScanState state{task, target, sink, false};
  const auto find = wholeWords ? FindEveryWholeWord : FindEveryBlock;
  const uint32_t replacements = find(task.casesensitive == 0, {task.find.data(), task.find.size()},
                                     target.original, HandOver, &state);
  if (replacements == 0) return {0, {}};
  return {replacements, sink.Finish()};
}
