/*
 * Runs the dialog's job end to end: the find and replace texts and the case flag go into
 * gReplaceJobState, its counters start at zero, the tree walk calls ReplaceInFile for each listed
 * file, and the totals are then copied out to the caller.
 */
#include "engine/replace_job.h"

#include "common/text.h"
#include "engine/block_matcher.h"

ReplaceJobState gReplaceJobState;

void RunReplaceJob(std::span<const char> path, std::span<const char> mask,
                   std::span<const char> find, std::span<const char> replace, uint8_t casesensitive,
                   uint8_t subdir, uint32_t& filesFound, uint32_t& filesChanged,
                   uint32_t& replacements) {
  ReplaceJobState& state = gReplaceJobState;
  TextAssign(find, state.find);
  TextAssign(replace, state.replace);
  state.casesensitive = casesensitive;
  // The state outlives each run, so its counts are cleared here.
  state.counters = {};
  BuildUpperTable();

  WalkTree(path, mask, subdir, ReplaceInFile);

  filesFound = state.counters.filesFound;
  filesChanged = state.counters.filesChanged;
  replacements = state.counters.replacements;
}
