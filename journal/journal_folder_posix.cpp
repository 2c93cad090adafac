// The journal folder on POSIX. It holds copies of the users' files, so it
// must be the user's own: created 0700, and never used when another user
// owns it or may write it (they could read the copies, or plant a journal
// whose undo writes where they choose).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "journal/journal_folder.h"

namespace {

std::string StateHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.local/state";
}

// Creates every missing folder of path with mode 0700.
bool MakeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string Refusal(const std::string& folder, const char* why) {
  return "the journal folder " + folder + " " + why +
         "; it is not used (--no-journal runs the job without a journal)";
}

}  // namespace

std::string PrepareJournalFolder(std::string& folder) {
  const std::string home = StateHome();
  if (home.empty()) return "no folder for the journal: neither XDG_STATE_HOME nor HOME is set";
  const std::string path = home + "/vornalt";
  if (!MakeFolders(path)) {
    return "the journal folder " + path +
           " cannot be created: " + DescribeSystemError(static_cast<SystemError>(errno));
  }
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    return "the journal folder " + path +
           " cannot be read: " + DescribeSystemError(static_cast<SystemError>(errno));
  }
  if (!S_ISDIR(info.st_mode)) return Refusal(path, "is not a folder");
  if (info.st_uid != geteuid()) return Refusal(path, "belongs to another user");
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return Refusal(path, "may be written by other users");
  }
  folder = path + "/";
  return {};
}

SystemError SyncFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return static_cast<SystemError>(errno);
  const int result = fsync(descriptor);
  const SystemError error = result == 0 ? 0 : static_cast<SystemError>(errno);
  close(descriptor);
  return error;
}
