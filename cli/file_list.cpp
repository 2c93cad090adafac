/*
 * Reads a list of file names from a file or stdin and turns it into a file source for the tree
 * walk. ReadFileList splits the bytes into names; ListedFiles captures them in a callback that
 * resolves each name to an absolute path, describes it inside its folder, reports links, non-files
 * and errors as problems, and delivers each distinct regular file once, in list order.
 */
#include "cli/file_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "cli/console.h"
#include "fs/absolute_path.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const {
    // The unique_ptr may hold stdin when the list comes from '-', and that stream is left open.
    if (file != stdin) std::fclose(file);
  }
};

std::string ReadAll(std::FILE* file, std::string& bytes) {
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  // fread returns short both at end of file and on error; only ferror tells them apart.
  return std::ferror(file) != 0 ? std::strerror(errno) : std::string();
}

void Split(const std::string& bytes, bool nulSeparated, std::vector<std::string>& names) {
  const char end = nulSeparated ? '\0' : '\n';
  size_t from = 0;
  while (from < bytes.size()) {
    size_t to = bytes.find(end, from);
    if (to == std::string::npos) to = bytes.size();
    std::string name = bytes.substr(from, to - from);
    // Drops one CR so CR LF lists work; in NUL mode names keep every byte.
    if (!nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
    // Empty entries, from a trailing newline or doubled separators, are skipped.
    if (!name.empty()) names.push_back(std::move(name));
    from = to + 1;
  }
}

bool IsSeparator(char c) {
  return c == '/' || c == kPathSeparator;
}

// The walk's work for one listed name.
class ListWalk {
 public:
  ListWalk(bool followLinks, TreeWalkEvents& events) : followLinks_(followLinks), events_(events) {}

  void Deliver(const std::string& name) {
    const std::string path = AbsolutePath(name);
    size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    if (path.empty() || cut == path.size()) {
      events_.Problem(name, "not a regular file");
      return;
    }
    NativeFolder folder;
    SystemError error = NativeFolder::OpenRoot(path.substr(0, cut), folder);
    EntryFacts facts;
    FileStamp stamp;
    const std::string entry = path.substr(cut);
    if (error == 0) error = folder.Describe(entry, followLinks_, facts, stamp);
    if (error != 0) {
      events_.Problem(path, DescribeSystemError(error));
    } else if (facts.kind == EntryKind::Link) {
      events_.Problem(path, "a symbolic link (-L follows links)");
    } else if (facts.kind != EntryKind::File) {
      events_.Problem(path, "not a regular file");
    } else if (delivered_.insert(stamp.identity).second) {
      events_.File(
          {std::make_shared<const NativeFolder>(std::move(folder)), entry, path, stamp, order_++});
    }
  }

 private:
  bool followLinks_;
  TreeWalkEvents& events_;
  std::unordered_set<FileIdentity, FileIdentityHash> delivered_;
  uint64_t order_ = 0;
};

}  // namespace

std::string ReadFileList(const char* from, bool nulSeparated, std::vector<std::string>& names) {
  const bool fromStdin = std::string_view(from) == "-";
  if (fromStdin) SetStdinBinary();
  std::unique_ptr<std::FILE, FileCloser> file(fromStdin ? stdin : std::fopen(from, "rb"));
  if (!file) return "--files-from '" + std::string(from) + "': " + std::strerror(errno);
  std::string bytes;
  const std::string problem = ReadAll(file.get(), bytes);
  if (!problem.empty()) return "--files-from '" + std::string(from) + "': " + problem;
  Split(bytes, nulSeparated, names);
  return {};
}

FileSource ListedFiles(std::vector<std::string> names, bool followLinks) {
  return [names = std::move(names), followLinks](TreeWalkEvents& events) -> SystemError {
    ListWalk walk(followLinks, events);
    for (const std::string& name : names) {
      // Checked before each name so the walk can end early.
      if (events.Stopped()) break;
      walk.Deliver(name);
    }
    return 0;
  };
}
