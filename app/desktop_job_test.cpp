// The desktop program's job off the window's thread, over real files: a
// cancel that comes inside a file's rewrite leaves every file original or
// replaced and the report's counts true, and the progress tells the counts,
// the folder and the number of files to search.
#include "app/desktop_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/desktop_tree_test_support.h"
#include "app/undo_task.h"
#include "journal/job_list.h"

namespace {

constexpr size_t kFiles = 8;

// Larger than the file writer's buffer, so that a cancel after a late edit
// comes when part of the new content is in the file; an occurrence every
// 64 KiB.
std::string BigContent() {
  std::string text;
  while (text.size() < (3u << 20)) text += std::string(65536 - 5, 'x') + "beta\n";
  return text;
}

std::string Replaced(const std::string& text) {
  std::string replaced;
  size_t from = 0;
  for (size_t at = text.find("beta"); at != std::string::npos; at = text.find("beta", from)) {
    replaced.append(text, from, at - from).append("BETA!");
    from = at + 4;
  }
  return replaced.append(text, from);
}

uint32_t Occurrences(const std::string& text) {
  uint32_t count = 0;
  for (size_t at = text.find("beta"); at != std::string::npos; at = text.find("beta", at + 4)) {
    ++count;
  }
  return count;
}

class DesktopJobTest : public ::testing::Test {
 protected:
  void TearDown() override { SetJobTestHooks({}); }
};

// Cancelled after the first edit of a file, or once the writer has put part
// of the file's new content in place: the file is finished, no other starts.
TEST_F(DesktopJobTest, ACancelInsideARewriteLeavesEveryFileWholeAndTheCountsTrue) {
  for (const size_t cancelIn : {0u, 3u, 7u}) {
    for (const uint64_t cancelAt : {uint64_t{0}, uint64_t{2} << 20}) {
      DesktopTree tree;
      for (size_t i = 0; i < kFiles; ++i) {
        tree.Write("sub" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt", BigContent());
      }
      const auto before = tree.Snapshot();
      size_t filesBegun = 0;
      std::string current;
      SetJobTestHooks(
          {nullptr, [&](const RewriteTarget& target, const FileEdit& edit, DesktopJob& job) {
             if (target.path != current) ++filesBegun;
             current = target.path;
             if (filesBegun == cancelIn + 1 && edit.offset >= cancelAt) job.Cancel();
           }});
      const JournalPlace journal = tree.Journal();
      DesktopJob job({tree.Job("beta", "BETA!"), &journal, nullptr, nullptr});
      job.Run();

      uint32_t changed = 0;
      uint32_t replacements = 0;
      for (const auto& [path, stamped] : before) {
        const std::string now = tree.Read(path);
        const std::string original = stamped.substr(0, stamped.rfind('@'));
        if (now == original) continue;
        ASSERT_EQ(now, Replaced(original)) << path;
        ++changed;
        replacements += Occurrences(original);
      }
      EXPECT_EQ(changed, cancelIn + 1);
      const JobCounters counters = job.Result().counters;
      EXPECT_EQ(counters.filesChanged, changed);
      EXPECT_EQ(counters.replacements, replacements);
      EXPECT_TRUE(job.Result().stopped);
      EXPECT_EQ(job.Report(), std::to_string(counters.filesFound) + " files found.\n" +
                                  std::to_string(replacements) + " replacements in " +
                                  std::to_string(changed) + " files.\n" + kCancelledLine);

      // What the cancelled job did is recorded, and taken back whole.
      const std::vector<JobInfo> jobs = ListJobs(journal.folder);
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_EQ(jobs[0].state, JobState::Stopped);
      UndoTask undo(journal, jobs);
      undo.Run();
      EXPECT_EQ(tree.Snapshot(), before);
    }
  }
}

// Seen from the job's own thread at the first edit of the last file: the
// files searched so far, those changed and their replacements, the folder of
// the file being rewritten, and, once the count beside the job is done, the
// files in all. File N holds N occurrences.
TEST_F(DesktopJobTest, ProgressTellsTheCountsTheFolderAndTheFilesInAll) {
  DesktopTree tree;
  for (int n = 1; n <= 4; ++n) {
    std::string content;
    for (int i = 0; i < n; ++i) content += "beta ";
    tree.Write("sub" + std::to_string(n) + "/" + std::to_string(n) + ".txt", content);
  }
  TaskProgress seen;
  std::string lastFolder;
  uint32_t replacementsBefore = 0;
  std::vector<std::string> begun;
  SetJobTestHooks({nullptr, [&](const RewriteTarget& target, const FileEdit&, DesktopJob& job) {
                     if (!begun.empty() && begun.back() == target.path) return;
                     begun.push_back(target.path);
                     if (begun.size() < 4) {
                       replacementsBefore += static_cast<uint32_t>(std::stoul(target.name));
                       return;
                     }
                     const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                     while (job.Progress().total == 0 && std::chrono::steady_clock::now() < until) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     }
                     seen = job.Progress();
                     lastFolder = target.path.substr(0, target.path.size() - target.name.size());
                   }});
  DesktopJob job({tree.Job("beta", "BETA!"), nullptr, nullptr, nullptr});
  job.Run();
  EXPECT_EQ(seen.total, 4u);
  EXPECT_EQ(seen.done, 4u);
  EXPECT_EQ(seen.counts, "4 files searched, 3 files changed, " +
                             std::to_string(replacementsBefore) + " replacements");
  EXPECT_EQ(seen.folder, lastFolder);
  EXPECT_EQ(job.Report(), "4 files found.\n10 replacements in 4 files.");
}

// A file whose original is larger than the journal may hold is still
// rewritten, and the report says that it cannot be taken back.
TEST_F(DesktopJobTest, NamesAFileItsJournalCannotHold) {
  DesktopTree tree;
  tree.Write("small.txt", "beta\n");
  tree.Write("large.txt", std::string(4096, 'x') + "beta\n");
  JournalPlace journal = tree.Journal();
  journal.limit = 2048;
  DesktopJob job({tree.Job("beta", "BETA!"), &journal, nullptr, nullptr});
  job.Run();
  EXPECT_EQ(tree.Read("large.txt"), std::string(4096, 'x') + "BETA!\n");
  EXPECT_EQ(job.Report(), "2 files found.\n2 replacements in 2 files.\n\n" +
                              tree.Path("large.txt") +
                              ": rewritten, but not undoable: its original is larger than the "
                              "journal may hold");
}

}  // namespace
