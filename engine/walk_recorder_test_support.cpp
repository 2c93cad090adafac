/*
 * Records the walk's visitor calls for tests. WalkTree takes a plain function, so each recorder
 * points a file-level pointer at itself while it lives and the static Visit appends to whichever
 * recorder that is; one recorder at a time. Walk runs WalkTree on a tree's root and turns each
 * visit into a root-relative path with '/' between names, and SortedWalk sorts that list.
 * IsDepthFirstPreOrder checks the shape of such a list.
 */
#include "engine/walk_recorder_test_support.h"

#include <algorithm>
#include <span>

#include "engine/replace_job.h"

namespace {

// Visit writes through this, so a walk may only run while a WalkRecorder is alive.
WalkRecorder* gRecorder = nullptr;

// "A/B/x.txt" gives "A/B/" and a root file gives "", so a folder and everything below it share
// that string as a prefix.
std::string FolderOf(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? "" : relative.substr(0, slash + 1);
}

}  // namespace

WalkRecorder::WalkRecorder() {
  gRecorder = this;
}
WalkRecorder::~WalkRecorder() {
  gRecorder = nullptr;
}

void WalkRecorder::Visit(const char* folderPath, const char* fileName, uint32_t size) {
  gRecorder->visits.push_back({folderPath, fileName, size});
}

std::vector<std::string> WalkRecorder::Walk(const TempTree& tree, std::string_view mask,
                                            bool subdir) {
  WalkRecorder recorder;
  const std::string root = tree.Root();
  const std::string maskText(mask);
  // Both spans count the terminating NUL, hence size() + 1.
  WalkTree({root.c_str(), root.size() + 1}, {maskText.c_str(), maskText.size() + 1}, subdir ? 1 : 0,
           Visit);
  std::vector<std::string> seen;
  const std::string prefix = tree.FolderPath("");
  for (const Seen& v : recorder.visits) {
    // With a prefix of "/tmp/t/" and a folder of "/tmp/t/sub/", this gives "sub/" plus the name;
    // min keeps substr in range for a folder shorter than the prefix.
    std::string relative = v.folder.substr(std::min(prefix.size(), v.folder.size())) + v.name;
    std::replace(relative.begin(), relative.end(), kPathSeparator, '/');
    seen.push_back(relative);
  }
  return seen;
}

std::vector<std::string> WalkRecorder::SortedWalk(const TempTree& tree, std::string_view mask,
                                                  bool subdir) {
  std::vector<std::string> seen = Walk(tree, mask, subdir);
  std::sort(seen.begin(), seen.end());
  return seen;
}

bool IsDepthFirstPreOrder(const std::vector<std::string>& relativePaths) {
  // For every folder, the visits at or below it form one run, and its own
  // files open that run.
  std::vector<std::string> folders;
  for (const std::string& path : relativePaths) folders.push_back(FolderOf(path));
  // For {"a.txt", "A/x.txt", "b.txt"} and folder "", every path is inside; the first path not
  // directly in "" is "A/x.txt", and "b.txt" after it fails the second check.
  for (const std::string& folder : folders) {
    const auto inside = [&](const std::string& f) { return f.starts_with(folder); };
    const auto first = std::find_if(folders.begin(), folders.end(), inside);
    const auto past = std::find_if_not(first, folders.end(), inside);
    // A path inside the folder after the first run means its subtree was split.
    if (std::find_if(past, folders.end(), inside) != folders.end()) return false;
    const auto own =
        std::find_if_not(first, past, [&](const std::string& f) { return f == folder; });
    if (std::find(own, past, folder) != past) return false;
  }
  return true;
}
