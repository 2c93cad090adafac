#include "cli/cli_run_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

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

std::map<std::string, FileState> Snapshot(const fs::path& root) {
  std::map<std::string, FileState> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    struct stat info;
    stat(entry.path().c_str(), &info);
    files[fs::relative(entry.path(), root).string()] = {
        ReadBytes(entry.path()), int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
  }
  return files;
}

void AgeFiles(const fs::path& root) {
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      utimensat(AT_FDCWD, entry.path().c_str(), past, AT_SYMLINK_NOFOLLOW);
    }
  }
}

namespace {

[[noreturn]] void ExecCli(const std::vector<std::string>& args, const CliSetting& setting,
                          const fs::path& outPath, const fs::path& errPath) {
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  for (const std::string& variable : setting.environment) putenv(strdup(variable.c_str()));
  if (setting.user != 0 && (setgid(setting.user) != 0 || setuid(setting.user) != 0)) _exit(126);
  std::vector<char*> argv{const_cast<char*>(VORNALT_CLI)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(VORNALT_CLI, argv.data());
  _exit(127);
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const CliSetting& setting) {
  TempDir capture;
  const fs::path outPath = capture.root / "out";
  const fs::path errPath = capture.root / "err";
  const pid_t child = fork();
  if (child == 0) ExecCli(args, setting, outPath, errPath);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(outPath), ReadBytes(errPath)};
}

std::string Report(uint32_t found, uint32_t replacements, uint32_t changed) {
  return std::to_string(found) + " files found.\n" + std::to_string(replacements) +
         " replacements in " + std::to_string(changed) + " files.\n";
}
