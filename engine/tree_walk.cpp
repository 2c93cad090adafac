#include "engine/tree_walk.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "fs/wildcard.h"

namespace {

using IdentitySet = std::unordered_set<FileIdentity, FileIdentityHash>;
using SharedFolder = std::shared_ptr<const NativeFolder>;

// The walk keeps open the folders of this many levels above the one it is
// in, and the folder of every level whose depth is a multiple of it: a tree
// 2,000 folders deep costs about a hundred open folders, and a folder
// released meanwhile is opened again from at most this many levels above.
constexpr size_t kOpenLevels = 32;

bool IsLink(const FolderEntry& entry) {
  return entry.facts.kind == EntryKind::Link;
}

bool Visible(const EntryFacts& facts) {
  return !facts.hidden && !facts.system;
}

bool MatchesAny(const std::vector<std::string>& patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(), [name](const std::string& pattern) {
    return WildcardMatchUtf8(pattern, name);
  });
}

// What the listing alone settles: whether the entry may be a file of the
// walk (a link's target is looked at later) ...
bool ListedAsFile(const FolderEntry& entry, const TreeWalkOptions& options) {
  const bool kindFits =
      entry.facts.kind == EntryKind::File || (IsLink(entry) && options.followLinks);
  return kindFits && Visible(entry.facts) && MatchesAny(options.masks, entry.name) &&
         !MatchesAny(options.excludes, entry.name);
}

// ... or a folder to enter: never one whose name begins with "." (.git).
bool ListedAsSubfolder(const FolderEntry& entry, const TreeWalkOptions& options) {
  const bool kindFits =
      entry.facts.kind == EntryKind::Folder || (IsLink(entry) && options.followLinks);
  return kindFits && Visible(entry.facts) && !entry.name.starts_with('.') &&
         !MatchesAny(options.excludes, entry.name);
}

// One folder on the walk's way down from the root, with the subfolders it
// has still to enter.
struct Level {
  SharedFolder folder;  // null while released
  std::string name;     // its name in the level above
  bool viaLink = false;
  FileIdentity identity;
  std::vector<FolderEntry> subfolders;
  size_t next = 0;

  bool Done() const { return next == subfolders.size(); }
};

// The walk of one tree: what was delivered and entered so far, the way down
// to the folder it is in, and whether the caller has stopped it.
class CarefulWalk {
 public:
  CarefulWalk(const TreeWalkOptions& options, TreeWalkEvents& events)
      : options_(options), events_(events) {}

  SystemError WalkRoot(std::string path);

 private:
  bool Stopped();
  bool TooLong(const std::string& path) const;
  std::string TooLongReason() const;
  SystemError Visit(SharedFolder folder, std::string name, bool viaLink);
  void Step();
  SharedFolder Reopened(size_t depth);
  bool KeptOpen(size_t depth) const;
  void DeliverFile(const SharedFolder& folder, const FolderEntry& entry);
  bool DescribeFile(const NativeFolder& folder, const FolderEntry& entry, const std::string& path,
                    FileStamp& stamp);
  void EnterSubfolder(const NativeFolder& parent, const FolderEntry& entry);
  bool LinkLeadsToFolder(const NativeFolder& parent, const FolderEntry& entry) const;

  const TreeWalkOptions& options_;
  TreeWalkEvents& events_;
  IdentitySet deliveredFiles_;
  IdentitySet enteredFolders_;
  std::vector<Level> way_;  // way_[0] is the root; each next level a subfolder of the last
  // What the root's full path adds to (or takes from) the root as given.
  std::ptrdiff_t fullPathExtra_ = 0;
  uint64_t delivered_ = 0;
  bool stopped_ = false;
};

// Once stopped, the walk does not ask again.
bool CarefulWalk::Stopped() {
  if (!stopped_) stopped_ = events_.Stopped();
  return stopped_;
}

bool CarefulWalk::TooLong(const std::string& path) const {
  return static_cast<std::ptrdiff_t>(path.size()) + fullPathExtra_ >
         static_cast<std::ptrdiff_t>(options_.pathLimit);
}

std::string CarefulWalk::TooLongReason() const {
  std::string reason = "its path is longer than ";
  reason += std::to_string(options_.pathLimit);
  reason += " characters";
  return reason;
}

// A root whose full path the system cannot tell is measured as given.
SystemError CarefulWalk::WalkRoot(std::string path) {
  const std::string full = FullFolderPath(path);
  if (!full.empty()) {
    fullPathExtra_ = static_cast<std::ptrdiff_t>(full.size() - path.size());
  }
  if (TooLong(path)) {
    events_.Problem(path, TooLongReason());
    return 0;
  }
  if (Stopped()) return 0;
  NativeFolder root;
  if (const SystemError error = NativeFolder::OpenRoot(std::move(path), root)) return error;
  enteredFolders_.insert(root.Identity());
  if (const SystemError error =
          Visit(std::make_shared<const NativeFolder>(std::move(root)), {}, false)) {
    return error;
  }
  while (!way_.empty()) Step();
  return 0;
}

// The folder's files in listing order; its subfolders are entered later, one
// Step at a time, each with its whole subtree before the next.
SystemError CarefulWalk::Visit(SharedFolder folder, std::string name, bool viaLink) {
  std::vector<FolderEntry> entries;
  if (const SystemError error = folder->List(entries)) return error;
  for (const FolderEntry& entry : entries) {
    if (ListedAsFile(entry, options_) && !Stopped()) DeliverFile(folder, entry);
  }
  if (!options_.recursive) return 0;
  Level level{std::move(folder), std::move(name), viaLink, {}, {}, 0};
  level.identity = level.folder->Identity();
  for (FolderEntry& entry : entries) {
    if (ListedAsSubfolder(entry, options_)) level.subfolders.push_back(std::move(entry));
  }
  if (level.Done()) return 0;
  way_.push_back(std::move(level));
  const size_t farthest = way_.size() - 1;
  if (farthest >= kOpenLevels && !KeptOpen(farthest - kOpenLevels)) {
    way_[farthest - kOpenLevels].folder.reset();
  }
  return 0;
}

bool CarefulWalk::KeptOpen(size_t depth) const {
  return depth % kOpenLevels == 0 || depth + kOpenLevels >= way_.size();
}

// Enters the next subfolder of the deepest level, or leaves that level when
// it has none left.
void CarefulWalk::Step() {
  Level& deepest = way_.back();
  if (deepest.Done() || Stopped()) {
    way_.pop_back();
    return;
  }
  const FolderEntry entry = std::move(deepest.subfolders[deepest.next++]);
  const SharedFolder parent = Reopened(way_.size() - 1);
  if (parent != nullptr) EnterSubfolder(*parent, entry);
}

// The folder of the level at depth, opened again from the nearest open level
// above it when it was released. Each one opened again must still be the
// folder it was; when one is not, or cannot be opened, it is reported, and
// neither it nor any level below it enters another subfolder.
SharedFolder CarefulWalk::Reopened(size_t depth) {
  size_t open = depth;
  while (way_[open].folder == nullptr) --open;  // the root is never released
  for (size_t k = open + 1; k <= depth; ++k) {
    const NativeFolder& above = *way_[k - 1].folder;
    Level& level = way_[k];
    NativeFolder again;
    SystemError error = above.OpenSubfolder(level.name, level.viaLink, again);
    if (error == 0 && again.Identity() == level.identity) {
      level.folder = std::make_shared<const NativeFolder>(std::move(again));
      if (!KeptOpen(k - 1)) way_[k - 1].folder.reset();
      continue;
    }
    events_.Problem(above.Path() + level.name, error != 0
                                                   ? DescribeSystemError(error)
                                                   : "replaced by another folder during the job");
    for (size_t below = k; below <= depth; ++below)
      way_[below].next = way_[below].subfolders.size();
    return nullptr;
  }
  return way_[depth].folder;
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
  if (error == 0) {
    error = Visit(std::make_shared<const NativeFolder>(std::move(subfolder)), entry.name, viaLink);
  }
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
