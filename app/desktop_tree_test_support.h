// A fresh folder for one test of the desktop program's decisions, removed
// afterwards, with its files and a journal folder of its own beside them.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/job.h"
#include "fs/temp_tree_test_support.h"
#include "journal/journal_writer.h"

class DesktopTree {
 public:
  DesktopTree();

  // The folder of the files, without a separator at its end.
  const std::string& Root() const { return root_; }
  std::string Path(std::string_view relative) const;
  void Write(std::string_view relative, std::string_view bytes) const;
  std::string Read(std::string_view relative) const;
  // Every file below the root with its bytes and modification time.
  std::map<std::string, std::string> Snapshot() const;
  // A journal folder of this tree's own.
  JournalPlace Journal() const;
  // The job over the whole tree, subfolders included.
  JobOptions Job(std::string find, std::string replace) const;

 private:
  TempTree base_;  // the files in tree/, the journal in journal/
  std::string root_;
};
