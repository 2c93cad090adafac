/*
 * Sets up, feeds and closes a replacement job's journal. StartJobJournal comes first and builds
 * the writer from the options. Each parallel job then calls the maker that JournalSinks returns,
 * which passes every file through the journal before a file writer. EndJobJournal comes last: it
 * records the counts and then prunes the folder.
 */
#include "journal/job_journal.h"

#include <ctime>
#include <utility>

#include "engine/careful_rewrite.h"
#include "engine/tree_walk.h"
#include "fs/absolute_path.h"
#include "journal/job_list.h"

std::unique_ptr<JournalWriter> StartJobJournal(const JournalPlace& place,
                                               const JobOptions& options) {
  JournalBegin begin;
  begin.startedAt = static_cast<int64_t>(std::time(nullptr));
  // Listed files (no root) are recorded with their absolute paths.
  begin.root = options.root.empty() ? std::string() : PathsRoot(AbsolutePath(options.root));
  begin.find = options.find;
  begin.replace = options.replace;
  for (const std::string& mask : options.masks) {
    // Masks are joined by single spaces, so {"*.c", "*.h"} is recorded as "*.c *.h".
    if (!begin.mask.empty()) begin.mask += ' ';
    begin.mask += mask;
  }
  begin.flags = static_cast<uint8_t>(
      (options.caseSensitive ? kCaseSensitive : 0) | (options.recursive ? kRecursive : 0) |
      (options.followLinks ? kFollowLinks : 0) | (options.pattern ? kPattern : 0));
  return std::make_unique<JournalWriter>(place, std::move(begin));
}

SinkMaker JournalSinks(JournalWriter& journal, const JournalPlace& place, const JobOptions& options,
                       NotUndoableHandler notUndoable) {
  // Measured on the root as given, not on the absolute form that StartJobJournal records.
  const size_t rootLength = PathsRoot(options.root).size();
  // A streamed file too large for the journal gets a hidden copy, noted in
  // the journal's folder.
  const WriterSettings writer{place.durable, WriteBufferSize(options.jobs), place.folder};
  // journal is captured by reference, so it must outlive every sink the maker returns, while
  // writer and rootLength are copied into the maker.
  return [&journal, writer, rootLength, notUndoable = std::move(notUndoable)] {
    return std::make_unique<JournalSink>(journal, std::make_unique<FileWriterSink>(writer),
                                         rootLength, notUndoable);
  };
}

SystemError EndJobJournal(JournalWriter& journal, const JobResult& result,
                          const JournalPlace& place) {
  const JobCounters& counts = result.counters;
  const SystemError error =
      journal.End({result.stopped, counts.filesFound, counts.filesChanged, counts.replacements});
  // Pruning runs even when End failed, and End's error is still what gets returned.
  PruneJobs(place.folder, kJournalJobs, place.limit);
  return error;
}
