#include "engine/tree_walk.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "common/types.h"
#include "fs/wildcard.h"

namespace {

using IdentitySet = std::unordered_set<FileIdentity, FileIdentityHash>;
using SharedFolder = std::shared_ptr<const NativeFolder>;

std::string TooLongReason() {
  return "its path is longer than " + std::to_string(kPathChars) + " characters";
}

bool TooLong(const std::string& path) {
  return path.size() > kPathChars;
}

bool IsLink(const FolderEntry& entry) {
  return entry.facts.kind == EntryKind::Link;
}

bool Visible(const EntryFacts& facts) {
  return !facts.hidden && !facts.system;
}

// What the listing alone settles: whether the entry may be a file of the
// walk (a link's target is looked at later) ...
bool ListedAsFile(const FolderEntry& entry, const TreeWalkOptions& options) {
  const bool kindFits =
      entry.facts.kind == EntryKind::File || (IsLink(entry) && options.followLinks);
  return kindFits && Visible(entry.facts) && WildcardMatch(options.mask, entry.name);
}

// ... or a folder to enter: never one whose name begins with "." (.git).
bool ListedAsSubfolder(const FolderEntry& entry, const TreeWalkOptions& options) {
  const bool kindFits =
      entry.facts.kind == EntryKind::Folder || (IsLink(entry) && options.followLinks);
  return kindFits && Visible(entry.facts) && !entry.name.starts_with('.');
}

// The walk of one tree: what was delivered and entered so far, and whether
// the caller has stopped it.
class CarefulWalk {
 public:
  CarefulWalk(const TreeWalkOptions& options, TreeWalkEvents& events)
      : options_(options), events_(events) {}

  SystemError WalkRoot(std::string path);

 private:
  bool Stopped();
  SystemError WalkFolder(const SharedFolder& folder);
  void DeliverFile(const SharedFolder& folder, const FolderEntry& entry);
  bool DescribeFile(const NativeFolder& folder, const FolderEntry& entry, const std::string& path,
                    FileStamp& stamp);
  void EnterSubfolder(const NativeFolder& parent, const FolderEntry& entry);
  bool LinkLeadsToFolder(const NativeFolder& parent, const FolderEntry& entry) const;

  const TreeWalkOptions& options_;
  TreeWalkEvents& events_;
  IdentitySet deliveredFiles_;
  IdentitySet enteredFolders_;
  uint64_t delivered_ = 0;
  bool stopped_ = false;
};

// Once stopped, the walk does not ask again.
bool CarefulWalk::Stopped() {
  if (!stopped_) stopped_ = events_.Stopped();
  return stopped_;
}

SystemError CarefulWalk::WalkRoot(std::string path) {
  if (TooLong(path)) {
    events_.Problem(path, TooLongReason());
    return 0;
  }
  if (Stopped()) return 0;
  NativeFolder root;
  if (const SystemError error = NativeFolder::OpenRoot(std::move(path), root)) return error;
  enteredFolders_.insert(root.Identity());
  return WalkFolder(std::make_shared<const NativeFolder>(std::move(root)));
}

// The folder's files in listing order, then its subfolders. Only the listing
// stays in the frame: the recursion is at most 130 levels deep (a folder's
// path holds at least two characters per level).
SystemError CarefulWalk::WalkFolder(const SharedFolder& folder) {
  std::vector<FolderEntry> entries;
  if (const SystemError error = folder->List(entries)) return error;
  for (const FolderEntry& entry : entries) {
    if (ListedAsFile(entry, options_) && !Stopped()) DeliverFile(folder, entry);
  }
  if (!options_.recursive) return 0;
  for (const FolderEntry& entry : entries) {
    if (ListedAsSubfolder(entry, options_) && !Stopped()) EnterSubfolder(*folder, entry);
  }
  return 0;
}

// A second name of a file already delivered (a hard link, or a link to it)
// is passed over: the first name in walk order wins.
void CarefulWalk::DeliverFile(const SharedFolder& folder, const FolderEntry& entry) {
  std::string path = folder->Path() + entry.name;
  FileStamp stamp;
  if (!DescribeFile(*folder, entry, path, stamp)) return;
  if (!deliveredFiles_.insert(stamp.identity).second) return;
  events_.File({folder, entry.name, std::move(path), stamp, delivered_++});
}

// True with the stamp when the entry is a file to deliver. A plain file's
// path is checked first (Windows could not even open an over-long one); a
// link is first resolved, since only a link to a file is one of the files,
// and one that leads nowhere is passed over without a word.
bool CarefulWalk::DescribeFile(const NativeFolder& folder, const FolderEntry& entry,
                               const std::string& path, FileStamp& stamp) {
  const bool viaLink = IsLink(entry);
  if (!viaLink && TooLong(path)) {
    events_.Problem(path, TooLongReason());
    return false;
  }
  EntryFacts facts;
  if (const SystemError error = folder.Describe(entry.name, viaLink, facts, stamp)) {
    if (!viaLink) events_.Problem(path, DescribeSystemError(error));
    return false;
  }
  // A name that changed kind since the listing is passed over like the
  // listing would have passed it.
  if (facts.kind != EntryKind::File || !Visible(facts)) return false;
  if (viaLink && TooLong(path)) {
    events_.Problem(path, TooLongReason());
    return false;
  }
  return true;
}

bool CarefulWalk::LinkLeadsToFolder(const NativeFolder& parent, const FolderEntry& entry) const {
  EntryFacts facts;
  FileStamp stamp;
  return parent.Describe(entry.name, true, facts, stamp) == 0 && facts.kind == EntryKind::Folder &&
         Visible(facts);
}

// A folder already entered under another name (a link back up the tree, a
// bind mount) is passed over, so a loop ends at once.
void CarefulWalk::EnterSubfolder(const NativeFolder& parent, const FolderEntry& entry) {
  const bool viaLink = IsLink(entry);
  if (viaLink && !LinkLeadsToFolder(parent, entry)) return;
  const std::string path = parent.Path() + entry.name;
  if (TooLong(path + kPathSeparator)) {
    events_.Problem(path, TooLongReason());
    return;
  }
  NativeFolder subfolder;
  SystemError error = parent.OpenSubfolder(entry.name, viaLink, subfolder);
  if (error == 0 && !enteredFolders_.insert(subfolder.Identity()).second) return;
  if (error == 0) error = WalkFolder(std::make_shared<const NativeFolder>(std::move(subfolder)));
  if (error != 0) events_.Problem(path, DescribeSystemError(error));
}

}  // namespace

std::string PathsRoot(std::string_view root) {
  std::string path(root);
  if (!path.empty() && path.back() != kPathSeparator) path += kPathSeparator;
  return path;
}

SystemError WalkTreeCarefully(std::string_view root, const TreeWalkOptions& options,
                              TreeWalkEvents& events) {
  return CarefulWalk(options, events).WalkRoot(PathsRoot(root));
}
