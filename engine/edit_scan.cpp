/*
 * Runs a whole-word or plain block search over a file's original content and turns each occurrence
 * into an edit of the find block's length, handed to a sink that is opened only when needed.
 */
#include "engine/edit_scan.h"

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
  // Begin runs once, before the first Edit, so a file without any occurrence never reaches the
  // sink at all.
  if (!state.begun) {
    state.sink.Begin(state.target);
    state.begun = true;
  }
  state.sink.Edit({position, state.task.find.size(), state.task.replace});
}

}  // namespace

ScanResult ScanIntoSink(const ReplaceTask& task, const RewriteTarget& target, RewriteSink& sink,
                        TextEnd end, bool wholeWords) {
  ScanState state{task, target, sink, false};
  const std::span<const char> find{task.find.data(), task.find.size()};
  const bool folded = task.casesensitive == 0;
  const uint32_t replacements =
      wholeWords ? FindEveryWholeWord(folded, find, target.original, HandOver, &state, end)
                 : FindEveryBlock(folded, find, target.original, HandOver, &state, end);
  // With no occurrence, Finish is never called and the rewrite result stays empty.
  if (replacements == 0) return {0, {}};
  return {replacements, sink.Finish()};
}
