/*
 * Test helpers that build and inspect real folders and run the program as a child process. RunCli
 * makes a capture folder holding in, out, err and a fresh state folder, then forks. The child, in
 * ExecCli, points its standard streams at those files, sets its environment, folder, file limit
 * and user, then execs; the parent waits and reads the files back. Snapshot and AgeFiles work as a
 * pair: once AgeFiles has given every file the same old time, any write shows in the next
 * Snapshot. WriteDeepFile builds a path longer than the system accepts by stepping from one folder
 * handle to the next.
 */
#include "cli/cli_run_test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Binary mode keeps CR and NUL bytes; a file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Paths over the system's limit defeat remove_all; rm works folder by folder.
TempDir::~TempDir() {
  // An error code, so that a failure cannot throw out of the destructor.
  std::error_code ignored;
  fs::remove_all(root, ignored);
  if (fs::exists(root, ignored)) std::system(("rm -rf '" + root.string() + "'").c_str());
}

std::map<std::string, FileState> Snapshot(const fs::path& root) {
  std::map<std::string, FileState> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    struct stat info;
    stat(entry.path().c_str(), &info);
    // Keyed by the path relative to root. The seconds are widened to 64 bits before the multiply
    // by 1e9, so a time of 1000000000 s becomes 1e18 ns without overflow.
    files[fs::relative(entry.path(), root).string()] = {
        ReadBytes(entry.path()), int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
  }
  return files;
}

void AgeFiles(const fs::path& root) {
  // Both access and modification times are set to 1000000000 seconds after the epoch.
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      utimensat(AT_FDCWD, entry.path().c_str(), past, AT_SYMLINK_NOFOLLOW);
    }
  }
}

namespace {

// Runs in the forked child and never returns: it either execs the program or leaves by _exit,
// which skips the parent's exit handlers. The exit codes 124, 125, 126 and 127 tell apart a failed
// file limit, folder change, user change and exec.
[[noreturn]] void ExecCli(const std::vector<std::string>& args, const CliSetting& setting,
                          const CliStart& start, const fs::path& outPath, const fs::path& errPath) {
  const int in = open((outPath.parent_path() / "in").c_str(), O_RDONLY);
  dup2(in, STDIN_FILENO);
  if (!start.folder.empty() && chdir(start.folder.c_str()) != 0) _exit(125);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  // The fresh state folder is set first, so an XDG_STATE_HOME in setting.environment, put in
  // afterwards, wins. putenv keeps the very string it is given, hence the strdup copy.
  setenv("XDG_STATE_HOME", (outPath.parent_path() / "state").c_str(), 1);
  for (const std::string& variable : setting.environment) putenv(strdup(variable.c_str()));
  if (!setting.directory.empty() && chdir(setting.directory.c_str()) != 0) _exit(125);
  const rlimit files{setting.openFiles, setting.openFiles};
  if (setting.openFiles != 0 && setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(124);
  // The group is set first, since setgid would be refused once setuid has dropped root; the same
  // number serves as both group and user.
  if (setting.user != 0 && (setgid(setting.user) != 0 || setuid(setting.user) != 0)) _exit(126);
  // argv[0] is the program's own path; execv wants char*, and the strings stay alive until the
  // exec replaces the process.
  std::vector<char*> argv{const_cast<char*>(VORNALT_CLI)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(VORNALT_CLI, argv.data());
  _exit(127);
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const CliSetting& setting,
              const CliStart& start) {
  TempDir capture;
  const fs::path outPath = capture.root / "out";
  const fs::path errPath = capture.root / "err";
  // A journal of its own unless the test gives one, so that no run sees
  // another's jobs.
  fs::create_directory(capture.root / "state");
  WriteBytes(capture.root / "in", start.input);
  // A program running as another user must still be able to write its state folder.
  if (setting.user != 0) chown((capture.root / "state").c_str(), setting.user, setting.user);
  const pid_t child = fork();
  if (child == 0) ExecCli(args, setting, start, outPath, errPath);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal gives -1. The capture folder is removed on return, after both files
  // have been read.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(outPath), ReadBytes(errPath)};
}

std::string Report(uint32_t found, uint32_t replacements, uint32_t changed) {
  return std::to_string(found) + " files found.\n" + std::to_string(replacements) +
         " replacements in " + std::to_string(changed) + " files.\n";
}

std::string BinaryLine(uint32_t leftAlone) {
  if (leftAlone == 0) return {};
  return std::to_string(leftAlone) + " binary files left alone (--binary includes them).\n";
}

// Each folder's name takes what is left but enough for the ones after it;
// the file's name takes the rest (at most 255 bytes). Empty on failure.
std::string WriteDeepFile(const fs::path& root, size_t length, const std::string& bytes) {
  const std::string full = fs::canonical(root).string();
  std::string relative;
  int folder = open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Each pass adds a folder named with min(200, left - 60) 'd's while more than 256 bytes are
  // left, keeping at least 59 for the file. With a 20-byte root and length 4097, 19 folders of 200
  // leave 258; then a folder of 198 leaves 59, and the file's name takes 58.
  while (length - full.size() - relative.size() > 256) {
    const std::string name(std::min<size_t>(200, length - full.size() - relative.size() - 60), 'd');
    mkdirat(folder, name.c_str(), 0755);
    const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = inner;
    relative += "/" + name;
  }
  // One byte of what is left goes to the slash before the name.
  const std::string name(length - full.size() - relative.size() - 1, 'f');
  const int file = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool written =
      write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(file);
  close(folder);
  return written ? root.string() + relative + "/" + name : "";
}

// Its XDG_STATE_HOME is applied after ExecCli's own, so every run given this setting keeps its
// state in folder.
CliSetting JournalIn(const fs::path& folder, std::vector<std::string> more) {
  CliSetting setting;
  setting.environment = {"XDG_STATE_HOME=" + folder.string()};
  setting.environment.insert(setting.environment.end(), more.begin(), more.end());
  return setting;
}
