// The store as a folder of files below the user's configuration folder: the
// key path's parts are folders, each value one file holding its bytes.
#include "settings/settings_store_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "settings/settings_backend.h"

namespace {

// Owns one file descriptor, or holds why it could not be opened.
class Fd {
 public:
  Fd(Fd&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)) {}
  Fd& operator=(Fd&& other) noexcept {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
    return *this;
  }
  ~Fd() { Close(); }

  // Takes what a call that opens returned: a descriptor, or -1 with errno
  // telling why, read before anything else can change it.
  static Fd FromCall(int result) { return result >= 0 ? Fd(result, 0) : Fd(-1, errno); }
  static Fd Failed(int error) { return Fd(-1, error); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Why the descriptor could not be opened; 0 while it is valid.
  int Error() const { return error_; }
  // Closing can report the failure of a delayed write, so its result counts:
  // 0, or why it failed.
  int Close() { return fd_ < 0 || close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

 private:
  Fd(int fd, int error) : fd_(fd), error_(error) {}

  int fd_ = -1;
  int error_ = 0;
};

enum class Missing { kFail, kCreate };
enum class Links { kFollow, kRefuse };

// Every folder the store creates is private, as the XDG base directory rules
// ask of the configuration folder and the folders below it.
constexpr mode_t kPrivateFolder = 0700;

// Opens the folder name inside parent, creating it private when it is missing
// and missing says so.
Fd OpenFolder(const Fd& parent, const char* name, Missing missing, Links links) {
  if (!parent.Valid()) return Fd::Failed(parent.Error());
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == Links::kRefuse ? O_NOFOLLOW : 0);
  Fd folder = Fd::FromCall(openat(parent.Get(), name, flags));
  if (folder.Valid() || folder.Error() != ENOENT || missing == Missing::kFail) return folder;
  if (mkdirat(parent.Get(), name, kPrivateFolder) != 0 && errno != EEXIST) {
    return Fd::Failed(errno);
  }
  return Fd::FromCall(openat(parent.Get(), name, flags));
}

// Takes the part of path before the first separator, and the separator, off
// path.
std::string_view TakePart(std::string_view& path, char separator) {
  const std::string_view part = path.substr(0, path.find(separator));
  path.remove_prefix(std::min(path.size(), part.size() + 1));
  return part;
}

// Copies part into name as a NUL-terminated text; false when it does not fit.
bool CopyName(std::string_view part, std::span<char, NAME_MAX + 1> name) {
  if (part.size() >= name.size()) return false;
  std::memcpy(name.data(), part.data(), part.size());
  name[part.size()] = '\0';
  return true;
}

// Opens the folder at an absolute path, following links, as the user may have
// made any folder on the way a link; missing folders on the way are created
// when missing says so.
Fd OpenUserPath(std::string_view path, Missing missing) {
  Fd folder = Fd::FromCall(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  while (folder.Valid() && !path.empty()) {
    const std::string_view part = TakePart(path, '/');
    if (part.empty()) continue;
    char name[NAME_MAX + 1];
    if (!CopyName(part, name)) return Fd::Failed(ENAMETOOLONG);
    folder = OpenFolder(folder, name, missing, Links::kFollow);
  }
  return folder;
}

// $XDG_CONFIG_HOME when it is an absolute path, which alone counts; else null.
const char* AbsoluteConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return config != nullptr && config[0] == '/' ? config : nullptr;
}

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config. Links are followed here and only here.
Fd OpenUserFolder(Missing missing) {
  if (const char* config = AbsoluteConfigHome()) return OpenUserPath(config, missing);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return Fd::Failed(ENOENT);
  return OpenFolder(OpenUserPath(home, missing), ".config", missing, Links::kFollow);
}

// A name that means exactly one entry inside its folder.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Opens the key's folder by walking the key path's backslash-separated parts,
// none of them through a link, so the store never leads outside its folder.
Fd OpenKeyFolder(SettingsRoot, const char* path, Missing missing) {
  Fd folder = OpenUserFolder(missing);
  std::string_view rest = path;
  while (folder.Valid() && !rest.empty()) {
    const std::string_view part = TakePart(rest, '\\');
    char name[NAME_MAX + 1];
    if (!IsPlainName(part) || !CopyName(part, name)) return Fd::Failed(EINVAL);
    folder = OpenFolder(folder, name, missing, Links::kRefuse);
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

// What a failure to reach a value means: nothing is there, or something is
// that could not be read.
ValueQuery FailedQuery(int error) {
  return error == ENOENT || error == ENOTDIR ? ValueQuery::kNotText : ValueQuery::kUnreadable;
}

// Reads the file to its end into buffer; kNotText when its bytes do not fit.
ValueQuery ReadWhole(int fd, std::span<char> buffer) {
  size_t used = 0;
  for (;;) {
    char probe;
    const bool full = used == buffer.size();
    const ssize_t got = full ? read(fd, &probe, 1) : read(fd, &buffer[used], buffer.size() - used);
    if (got == 0) return ValueQuery::kRead;
    if (got < 0 && errno != EINTR) return ValueQuery::kUnreadable;
    if (got > 0 && full) return ValueQuery::kNotText;
    if (got > 0) used += static_cast<size_t>(got);
  }
}

ValueQuery ReadValueFile(const Fd& folder, const char* name, std::span<char> scratch) {
  const Fd value =
      Fd::FromCall(openat(folder.Get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!value.Valid()) return FailedQuery(value.Error());
  // The entry was replaced since it was looked at; what it is now is unknown.
  if (!IsRegularFile(value.Get())) return ValueQuery::kUnreadable;
  return ReadWhole(value.Get(), scratch);
}

int WriteWhole(int fd, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno != EINTR) return errno;
    if (put > 0) bytes = bytes.subspan(static_cast<size_t>(put));
  }
  return 0;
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
    Fd file = Fd::FromCall(openat(folder, tempName.data(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.Valid() || file.Error() != EEXIST) return file;
  }
  return Fd::Failed(EEXIST);
}

// Makes file hold bytes on the disk, then puts it in the place of the value.
int StoreAs(int folder, Fd& file, const char* tempName, const char* name,
            std::span<const char> bytes) {
  if (const int error = WriteWhole(file.Get(), bytes); error != 0) return error;
  if (fsync(file.Get()) != 0) return errno;
  if (const int error = file.Close(); error != 0) return error;
  return renameat(folder, tempName, folder, name) == 0 ? 0 : errno;
}

}  // namespace

std::string SettingsFolderPath(const char* keyPath) {
  const char* config = AbsoluteConfigHome();
  const char* home = std::getenv("HOME");
  const std::string user =
      config != nullptr ? config : std::string(home != nullptr ? home : "") + "/.config";
  std::string key = keyPath;
  std::replace(key.begin(), key.end(), '\\', '/');
  return user + '/' + key;
}

int CreateKey(SettingsRoot root, const char* path) {
  const Fd folder = OpenKeyFolder(root, path, Missing::kCreate);
  if (!folder.Valid()) return folder.Error();
  return faccessat(folder.Get(), ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

ValueQuery QueryTextValue(const SettingsTarget& target, const char* name, std::span<char> scratch) {
  if (!IsValueName(name)) return ValueQuery::kNotText;
  const Fd folder = OpenKeyFolder(target.root, target.path, Missing::kFail);
  if (!folder.Valid()) return FailedQuery(folder.Error());
  // Looked at before opening, so that a pipe or device is never opened.
  struct stat info;
  if (fstatat(folder.Get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) return FailedQuery(errno);
  // A folder can be neither read nor replaced by a file: it is left alone.
  if (S_ISDIR(info.st_mode)) return ValueQuery::kUnreadable;
  if (!S_ISREG(info.st_mode) || static_cast<uintmax_t>(info.st_size) > scratch.size()) {
    return ValueQuery::kNotText;
  }
  return ReadValueFile(folder, name, scratch);
}

// Written to a new file that is then renamed over the value, so that the
// value is always either the old bytes or the new ones, never a part.
int SetTextValue(const SettingsTarget& target, const char* name, std::span<const char> bytes) {
  if (!IsValueName(name)) return EINVAL;
  const Fd folder = OpenKeyFolder(target.root, target.path, Missing::kFail);
  if (!folder.Valid()) return folder.Error();
  char tempName[kTempNameCapacity];
  Fd file = CreateTempFile(folder.Get(), name, tempName);
  if (!file.Valid()) return file.Error();
  const int error = StoreAs(folder.Get(), file, tempName, name, bytes);
  if (error != 0) unlinkat(folder.Get(), tempName, 0);
  return error;
}
