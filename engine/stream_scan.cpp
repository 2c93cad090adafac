#include "engine/stream_scan.h"

#include <algorithm>
#include <cstring>

#include "engine/whole_words.h"
#include "fs/native_file.h"

namespace {

// What the matcher's visitor needs to hand an occurrence on at its place in
// the file, and where the last one ended in the window.
struct WindowVisit {
  StreamVisitor visit;
  void* context;
  uint64_t windowStart;
  size_t findSize;
  size_t lastEnd;
  uint64_t found;
};

void VisitInWindow(void* context, uint32_t position) {
  WindowVisit& window = *static_cast<WindowVisit*>(context);
  window.visit(window.context, window.windowStart + position);
  window.lastEnd = position + window.findSize;
  ++window.found;
}

struct EditHandover {
  RewriteSink& sink;
  const ReplaceTask& task;
};

void HandEdit(void* context, uint64_t position) {
  const EditHandover& handover = *static_cast<const EditHandover*>(context);
  handover.sink.Edit({position, handover.task.find.size(), handover.task.replace});
}

}  // namespace

// The window holds the bytes not yet ruled out: after a search only those
// after the last occurrence that could still begin one, at most the block's
// length less one, stay at its front for the next read. Every occurrence
// found in a window lies wholly in it, so it is one the whole-content search
// would find. A whole word must also see the bytes on either side of it:
// the byte before the window is kept aside, and one more byte stays in the
// window, so that an occurrence at its very end, not yet decided, comes again.
StreamScanResult ScanStream(const ReplaceTask& task, TextEnd end, bool wholeWords,
                            const OriginalSource& source, uint64_t size, std::span<char> window,
                            StreamVisitor visit, void* context) {
  StreamScanResult result;
  const std::span<const char> find{task.find.data(), task.find.size()};
  const bool folded = task.casesensitive == 0;
  const size_t keepAtMost = find.empty() ? 0 : find.size() - (wholeWords ? 0 : 1);
  std::optional<char> before;
  WindowVisit state{visit, context, 0, find.size(), 0, 0};
  size_t held = 0;
  for (uint64_t readAt = 0; readAt < size;) {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(window.size() - held, size - readAt));
    size_t got = 0;
    result.error = ReadFully(*source.file, source.offset + readAt, window.subspan(held, want), got);
    if (result.error != 0) break;
    if (got != want) {
      result.whole = false;
      break;
    }
    const bool nulHere = std::memchr(window.data() + held, 0, got) != nullptr;
    result.holdsNul = result.holdsNul || nulHere;
    held += got;
    readAt += got;
    state.lastEnd = 0;
    if (wholeWords) {
      FindWholeWordsInWindow(folded, find, window.first(held), before, readAt == size,
                             VisitInWindow, &state, end);
    } else {
      FindEveryBlock(folded, find, window.first(held), VisitInWindow, &state, end);
    }
    if (nulHere && end == TextEnd::FirstNul) break;
    const size_t resume = std::max(state.lastEnd, held - std::min(held, keepAtMost));
    if (resume > 0) before = window[resume - 1];
    std::memmove(window.data(), window.data() + resume, held - resume);
    held -= resume;
    state.windowStart += resume;
  }
  result.found = state.found;
  return result;
}

StreamScanResult ScanStreamIntoSink(const ReplaceTask& task, TextEnd end, bool wholeWords,
                                    const OriginalSource& source, uint64_t size,
                                    std::span<char> window, RewriteSink& sink) {
  EditHandover handover{sink, task};
  return ScanStream(task, end, wholeWords, source, size, window, HandEdit, &handover);
}
