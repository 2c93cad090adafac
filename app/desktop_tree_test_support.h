// A fresh folder for one test of the desktop program's decisions, removed
// afterwards, with its files and a journal folder of its own beside them.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/job.h"
#include "journal/journal_writer.h"

class DesktopTree {
 public:
  DesktopTree();
  ~DesktopTree();
  DesktopTree(const DesktopTree&) = delete;
  DesktopTree& operator=(const DesktopTree&) = delete;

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
  std::string base_;
  std::string root_;
};
