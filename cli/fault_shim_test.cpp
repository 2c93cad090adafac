// The fault shim, preloaded into a small helper program that makes each call
// the shim counts once: counting, failing, short writes, a signal and a
// command run just before the target call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fs/temp_tree_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct HelperRun {
  int status = 0;  // as waitpid gives it
  std::string out;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// Runs the helper in folder on its file "f", with the shim preloaded and the
// given settings; the count goes to "count" in the same folder.
HelperRun RunHelper(const fs::path& folder, const std::vector<std::string>& settings) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LD_PRELOAD="s + QM_FAULT_SHIM,
                                  // The shim comes before the sanitizer runtime, which ASan checks.
                                  "ASAN_OPTIONS=verify_asan_link_order=0",
                                  "QM_FAULT_COUNT_FILE=" + (folder / "count").string()};
  env.insert(env.end(), settings.begin(), settings.end());
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = QM_FAULT_SHIM_HELPER;
  std::string file = "f";
  char* const argv[] = {program.data(), file.data(), nullptr};

  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (dup2(ends[1], STDOUT_FILENO) < 0 || chdir(folder.c_str()) != 0) _exit(126);
    close(ends[0]);
    close(ends[1]);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  close(ends[1]);
  HelperRun run;
  run.out = ReadAll(ends[0]);
  close(ends[0]);
  waitpid(child, &run.status, 0);
  return run;
}

constexpr const char* kAllDone = "write 6\npwrite 2\nftruncate 0\nfsync 0\nfdatasync 0\nclose 0\n";

struct ShimCase {
  const char* name;
  std::vector<std::string> settings;
  std::string out;    // the helper's report
  std::string bytes;  // the file afterwards
  int signal = 0;     // the signal that ended the helper, or 0: it exited with 0
  std::string count;  // counted calls, or "" when the helper never reached exit
  std::string seen;   // what a RUN command wrote to "seen", if any
};

const ShimCase kCases[] = {
    {"OnlyCounts", {}, kAllDone, "XYcd", 0, "6", ""},
    {"FailsTheTarget",
     {"QM_FAULT_AT=1", "QM_FAULT_KIND=ENOSPC"},
     "write -1 ENOSPC\npwrite 2\nftruncate 0\nfsync 0\nfdatasync 0\nclose 0\n",
     "XY\0\0"s,
     0,
     "6",
     ""},
    {"ClosesAndFailsClose",
     {"QM_FAULT_AT=6", "QM_FAULT_KIND=EIO"},
     "write 6\npwrite 2\nftruncate 0\nfsync 0\nfdatasync 0\nclose -1 EIO\n",
     "XYcd",
     0,
     "6",
     ""},
    {"KeepsFailingWhenRepeated",
     {"QM_FAULT_AT=3", "QM_FAULT_KIND=ENOSPC", "QM_FAULT_REPEAT=1"},
     "write 6\npwrite 2\nftruncate -1 ENOSPC\nfsync -1 ENOSPC\nfdatasync -1 ENOSPC\n"
     "close -1 ENOSPC\n",
     "XYcdef",
     0,
     "6",
     ""},
    {"ShortWrite",
     {"QM_FAULT_AT=1", "QM_FAULT_KIND=SHORT"},
     "write 3\npwrite 2\nftruncate 0\nfsync 0\nfdatasync 0\nclose 0\n",
     "XYc\0"s,
     0,
     "6",
     ""},
    {"ShortPwrite",
     {"QM_FAULT_AT=2", "QM_FAULT_KIND=SHORT"},
     "write 6\npwrite 1\nftruncate 0\nfsync 0\nfdatasync 0\nclose 0\n",
     "Xbcd",
     0,
     "6",
     ""},
    {"SignalBeforeTheTarget",
     {"QM_FAULT_AT=2", "QM_FAULT_KIND=SIGNAL:2"},
     "write 6\n",
     "abcdef",
     SIGINT,
     "",
     ""},
    {"RunsTheCommandFirst",
     {"QM_FAULT_AT=3", "QM_FAULT_KIND=RUN:{ cat f; echo \"[$LD_PRELOAD$QM_FAULT_AT]\"; } > seen"},
     kAllDone,
     "XYcd",
     0,
     "6",
     "XYcdef[]\n"},
};

void PrintTo(const ShimCase& c, std::ostream* out) {
  *out << c.name;
}

class FaultShim : public testing::TestWithParam<ShimCase> {};

TEST_P(FaultShim, InjectsAsTold) {
  const ShimCase& c = GetParam();
  const TempTree dir;
  const HelperRun run = RunHelper(dir.Root(), c.settings);
  if (c.signal == 0) {
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  } else {
    ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << run.status;
  }
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(dir.Read("f"), c.bytes);
  EXPECT_EQ(dir.Read("count"), c.count);
  EXPECT_EQ(dir.Read("seen"), c.seen);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultShim, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
