// The store as a folder of files below the user's configuration folder: the
// key path's parts are folders, each value one file holding its bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "settings/settings_backend.h"

namespace {

// Owns one file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  ~Fd() { Close(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closing can report the failure of a delayed write, so its result counts.
  bool Close() { return fd_ < 0 || close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

enum class Missing { kFail, kCreate };
enum class Links { kFollow, kRefuse };

// Opens the folder name inside parent, creating it with mode (less the umask)
// when it is missing and missing says so.
Fd OpenFolder(int parent, const char* name, Missing missing, mode_t mode, Links links) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == Links::kRefuse ? O_NOFOLLOW : 0);
  Fd folder(openat(parent, name, flags));
  if (folder.Valid() || errno != ENOENT || missing == Missing::kFail) return folder;
  if (mkdirat(parent, name, mode) != 0 && errno != EEXIST) return Fd();
  return Fd(openat(parent, name, flags));
}

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config. The user may have made either of them a link, so
// links are followed here and only here; a missing one is made private.
Fd OpenUserFolder(Missing missing) {
  constexpr mode_t kPrivate = 0700;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    return OpenFolder(AT_FDCWD, config, missing, kPrivate, Links::kFollow);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return Fd();
  Fd homeFolder(open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!homeFolder.Valid()) return Fd();
  return OpenFolder(homeFolder.Get(), ".config", missing, kPrivate, Links::kFollow);
}

// A name that means exactly one entry inside its folder.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Opens the key's folder by walking the key path's backslash-separated parts,
// none of them through a link, so the store never leads outside its folder.
Fd OpenKeyFolder(SettingsRoot, const char* path, Missing missing) {
  constexpr mode_t kUsersChoice = 0777;  // the umask decides
  Fd folder = OpenUserFolder(missing);
  std::string_view rest = path;
  while (folder.Valid() && !rest.empty()) {
    const std::string_view part = rest.substr(0, rest.find('\\'));
    rest.remove_prefix(std::min(rest.size(), part.size() + 1));
    if (!IsPlainName(part) || part.size() >= kKeyPathCapacity) return Fd();
    char name[kKeyPathCapacity];
    std::memcpy(name, part.data(), part.size());
    name[part.size()] = '\0';
    folder = OpenFolder(folder.Get(), name, missing, kUsersChoice, Links::kRefuse);
  }
  return folder;
}

// Value names may not begin with a full stop: those are the temporary files.
constexpr size_t kLongestValueName = 200;
bool IsValueName(const char* name) {
  return IsPlainName(name) && name[0] != '.' && std::strlen(name) <= kLongestValueName;
}

bool IsRegularFile(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Reads the file to its end into buffer; false when its bytes do not fit.
bool ReadWhole(int fd, std::span<char> buffer) {
  size_t used = 0;
  for (;;) {
    char probe;
    const bool full = used == buffer.size();
    const ssize_t got = full ? read(fd, &probe, 1) : read(fd, &buffer[used], buffer.size() - used);
    if (got == 0) return true;
    if (got < 0 && errno != EINTR) return false;
    if (got > 0 && full) return false;
    if (got > 0) used += static_cast<size_t>(got);
  }
}

bool WriteWhole(int fd, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno != EINTR) return false;
    if (put > 0) bytes = bytes.subspan(static_cast<size_t>(put));
  }
  return true;
}

// Creates a new file beside the value, named ".<value>.<pid>.<n>", and puts
// its name into tempName.
constexpr size_t kTempNameCapacity = kLongestValueName + 48;
Fd CreateTempFile(int folder, const char* name, std::span<char, kTempNameCapacity> tempName) {
  static unsigned counter = 0;
  constexpr int kAttempts = 100;
  for (int i = 0; i < kAttempts; ++i) {
    std::snprintf(tempName.data(), tempName.size(), ".%s.%ld.%u", name, static_cast<long>(getpid()),
                  counter++);
    Fd file(openat(folder, tempName.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0666));
    if (file.Valid() || errno != EEXIST) return file;
  }
  return Fd();
}

}  // namespace

bool EnsureKey(SettingsRoot root, const char* path) {
  const Fd folder = OpenKeyFolder(root, path, Missing::kCreate);
  return folder.Valid() && faccessat(folder.Get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool QueryTextValue(const SettingsTarget& target, const char* name, std::span<char> scratch) {
  if (!IsValueName(name)) return false;
  const Fd folder = OpenKeyFolder(target.root, target.path, Missing::kFail);
  if (!folder.Valid()) return false;
  // Looked at before opening, so that a pipe or device is never opened.
  struct stat info;
  if (fstatat(folder.Get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<uintmax_t>(info.st_size) > scratch.size()) {
    return false;
  }
  const Fd value(openat(folder.Get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return value.Valid() && IsRegularFile(value.Get()) && ReadWhole(value.Get(), scratch);
}

// Written to a new file that is then renamed over the value, so that the
// value is always either the old bytes or the new ones, never a part.
bool SetTextValue(const SettingsTarget& target, const char* name, std::span<const char> bytes) {
  if (!IsValueName(name)) return false;
  const Fd folder = OpenKeyFolder(target.root, target.path, Missing::kFail);
  if (!folder.Valid()) return false;
  char tempName[kTempNameCapacity];
  Fd file = CreateTempFile(folder.Get(), name, tempName);
  if (!file.Valid()) return false;
  const bool stored = WriteWhole(file.Get(), bytes) && fsync(file.Get()) == 0 && file.Close() &&
                      renameat(folder.Get(), tempName, folder.Get(), name) == 0;
  if (!stored) unlinkat(folder.Get(), tempName, 0);
  return stored;
}
