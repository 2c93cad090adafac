#include "app/desktop_journal.h"

#include "journal/journal_folder.h"

namespace {

// The program's one journal place; no folder means jobs run unrecorded.
JournalPlace gJournal;

}  // namespace

std::string OpenDesktopJournal(uint64_t limit) {
  gJournal = {};
  std::string problem = PrepareJournalFolder(gJournal.folder);
  if (!problem.empty()) {
    gJournal.folder.clear();
    return problem;
  }
  gJournal.limit = limit;
  return {};
}

const JournalPlace* DesktopJournal() {
  return gJournal.folder.empty() ? nullptr : &gJournal;
}
