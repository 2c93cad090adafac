// NativeFolder on POSIX: descriptors opened with O_DIRECTORY, entries named
// relative to them (openat, fstatat), so that no path is looked up twice.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "fs/native_folder.h"

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

SystemError LastError() {
  return errno != 0 ? static_cast<SystemError>(errno) : EIO;
}

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

EntryKind KindOfType(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryKind::File;
    case DT_DIR:
      return EntryKind::Folder;
    case DT_LNK:
      return EntryKind::Link;
    default:
      return EntryKind::Other;
  }
}

EntryFacts FactsOf(std::string_view name, EntryKind kind) {
  return {kind, name.starts_with('.'), kind == EntryKind::Other};
}

FileStamp StampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  stamp.size = static_cast<uint64_t>(info.st_size);
  stamp.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return stamp;
}

// The identity of the open folder at descriptor, or its error; the
// descriptor is closed on failure, so the caller owns it only on success.
SystemError IdentityOf(int descriptor, FileIdentity& identity) {
  if (descriptor < 0) return LastError();
  struct stat info;
  if (fstat(descriptor, &info) != 0) {
    const SystemError error = LastError();
    close(descriptor);
    return error;
  }
  identity = StampOf(info).identity;
  return 0;
}

struct StreamCloser {
  void operator()(DIR* stream) const { closedir(stream); }
};
using Stream = std::unique_ptr<DIR, StreamCloser>;

bool IsDotOrDotDot(std::string_view name) {
  return name == "." || name == "..";
}

// The entry's kind from the listing, or from a stat of the entry itself where
// the file system does not give it. False when the name vanished meanwhile.
bool KindOfListed(int folder, const dirent& found, EntryKind& kind) {
  if (found.d_type != DT_UNKNOWN) {
    kind = KindOfType(found.d_type);
    return true;
  }
  struct stat info;
  if (fstatat(folder, found.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  kind = KindOfMode(info.st_mode);
  return true;
}

}  // namespace

NativeFolder::~NativeFolder() {
  if (descriptor_ >= 0) close(descriptor_);
}

SystemError NativeFolder::OpenRoot(std::string path, NativeFolder& root) {
  const int descriptor = open(path.c_str(), kFolderFlags);
  FileIdentity identity;
  if (const SystemError error = IdentityOf(descriptor, identity)) return error;
  root.Hold(std::move(path), {}, identity, descriptor);
  return 0;
}

SystemError NativeFolder::OpenSubfolder(std::string_view name, bool followLink,
                                        NativeFolder& subfolder) const {
  const std::string text(name);
  const int descriptor =
      openat(descriptor_, text.c_str(), kFolderFlags | (followLink ? 0 : O_NOFOLLOW));
  FileIdentity identity;
  if (const SystemError error = IdentityOf(descriptor, identity)) return error;
  subfolder.Hold(path_ + text + '/', {}, identity, descriptor);
  return 0;
}

// The listing reads through a descriptor of its own (opened as "."), so it
// neither moves nor shares the folder's descriptor's position.
SystemError NativeFolder::List(std::vector<FolderEntry>& entries) const {
  entries.clear();
  const int descriptor = openat(descriptor_, ".", kFolderFlags);
  if (descriptor < 0) return LastError();
  const Stream stream(fdopendir(descriptor));
  if (stream == nullptr) {
    const SystemError error = LastError();
    close(descriptor);
    return error;
  }
  for (;;) {
    errno = 0;
    const dirent* found = readdir(stream.get());
    if (found == nullptr) return errno != 0 ? LastError() : 0;
    EntryKind kind;
    if (IsDotOrDotDot(found->d_name) || !KindOfListed(descriptor, *found, kind)) continue;
    entries.push_back({found->d_name, FactsOf(found->d_name, kind)});
  }
}

SystemError NativeFolder::Describe(std::string_view name, bool followLink, EntryFacts& facts,
                                   FileStamp& stamp) const {
  const std::string text(name);
  struct stat info;
  if (fstatat(descriptor_, text.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return LastError();
  }
  facts = FactsOf(name, KindOfMode(info.st_mode));
  stamp = StampOf(info);
  return 0;
}

std::string FullFolderPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> full(realpath(path.c_str(), nullptr),
                                                         std::free);
  if (full == nullptr) return {};
  std::string text(full.get());
  if (text.back() != '/') text += '/';
  return text;
}
