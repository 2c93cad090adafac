// Undo and the recovery at start from the desktop program, over real files
// and a real journal: the question names the job, the undo leaves a file
// changed since the job alone and names it, and the jobs that died are
// found newest first.
#include <gtest/gtest.h>

#include "app/desktop_job.h"
#include "app/desktop_tree_test_support.h"
#include "app/job_questions.h"
#include "app/undo_task.h"

namespace {

// Runs one job synchronously to its end with the given journal, which is how the jobs come to be
// listed by ListJobs later.
void RunJob(const JournalPlace& journal, JobOptions options) {
  DesktopJob job({std::move(options), &journal, nullptr, nullptr});
  job.Run();
}

TEST(DesktopUndo, TakesBackTheLastJobAndNamesAFileChangedSince) {
  DesktopTree tree;
  tree.Write("letter.txt", "Dear Ann, see you Monday.\n");
  tree.Write("plans/week.txt", "Monday: plan\n");
  const auto before = tree.Snapshot();
  const JournalPlace journal = tree.Journal();
  RunJob(journal, tree.Job("Monday", "Friday"));
  RunJob(journal, tree.Job("Dear", "Hello"));
  // Changing the letter after both jobs makes it differ from what each job wrote, so each undo
  // below must leave it alone.
  tree.Write("letter.txt", tree.Read("letter.txt") + "PS\n");

  std::vector<JobInfo> jobs = ListJobs(journal.folder);
  const JobInfo* last = LastUndoable(jobs);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->begin.find, "Dear");
  UndoTask undoLast(journal, {*last});
  undoLast.Run();
  // Job 2 changed only the letter, which was edited since, so nothing is put back and one file is
  // counted as left alone.
  EXPECT_EQ(undoLast.Report(), "Job 2 taken back: 0 files put back, 1 left alone.\n\n" +
                                   tree.Path("letter.txt") + ": changed since the job; left alone");
  EXPECT_EQ(undoLast.Progress().counts, "0 files put back, 1 left alone");

  // The list is read again after the undo, and the last undoable job is now the first one, whose
  // find text was Monday.
  jobs = ListJobs(journal.folder);
  last = LastUndoable(jobs);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->begin.find, "Monday");
  UndoTask undoFirst(journal, {*last});
  undoFirst.Run();
  // Snapshot values hold bytes and modification time, so this checks that the undo restored both
  // for the file left untouched after the jobs.
  EXPECT_EQ(tree.Snapshot().at("plans/week.txt"), before.at("plans/week.txt"));
  // The letter keeps the edits of both jobs and the postscript, since neither undo put it back.
  EXPECT_EQ(tree.Read("letter.txt"), "Hello Ann, see you Friday.\nPS\n");
  jobs = ListJobs(journal.folder);
  // With both jobs taken back, none is left to undo.
  EXPECT_EQ(LastUndoable(jobs), nullptr);
}

TEST(DesktopUndo, TheQuestionNamesTheJobWithItsFindTextShortened) {
  JobInfo job;
  job.number = 7;
  job.begin.startedAt = 0;
  job.begin.root = "/home/ann/notes/";
  job.begin.find = "Copyright 2024 Example Ltd.\nAll rights \xC3\xA9t\xC3\xA9";
  job.filesChanged = 12;
  const std::string question = UndoQuestion(job);
  EXPECT_EQ(question.substr(0, question.find('\n')), "Take back the last job?");
  EXPECT_NE(question.find("\nJob 7 of 19"), std::string::npos) << question;
  EXPECT_NE(question.find("\nFolder: /home/ann/notes/\n"), std::string::npos);
  // 40 bytes, cut before the two-byte letter that would straddle the cut.
  EXPECT_NE(question.find("\nFind: \"Copyright 2024 Example Ltd.\\nAll rights \"...\n"),
            std::string::npos)
      << question;
  EXPECT_NE(question.find("\nFiles changed: 12"), std::string::npos);
}

TEST(DesktopUndo, JobsThatDiedAreFoundNewestFirst) {
  std::vector<JobInfo> jobs(4);
  const JobState states[] = {JobState::Unfinished, JobState::Done, JobState::UndoUnfinished,
                             JobState::Undone};
  for (size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].number = i + 1;
    jobs[i].state = states[i];
    jobs[i].filesChanged = static_cast<uint32_t>(10 * (i + 1));
  }
  const Recovery recovery = FindRecovery(jobs);
  // Of the four states only Unfinished (job 1) and UndoUnfinished (job 3) need recovery, listed
  // newest first: 3, then 1.
  ASSERT_EQ(recovery.jobs.size(), 2u);
  EXPECT_EQ(recovery.jobs[0].number, 3u);
  EXPECT_EQ(recovery.jobs[1].number, 1u);
  // The count sums their filesChanged: 30 + 10 = 40.
  EXPECT_EQ(RecoveryQuestion(recovery),
            "Earlier jobs did not finish (40 files). Take them back now?");
  EXPECT_EQ(RecoveryQuestion(FindRecovery({jobs[0]})),
            "An earlier job did not finish (10 files). Take it back now?");
  EXPECT_EQ(RecoveryQuestion(FindRecovery({jobs[2]})),
            "An earlier undo did not finish (30 files). Finish it now?");
}

TEST(DesktopUndo, CopiesLeftByAJobThatDiedAreNamedWithTheirFiles) {
  // With no copies left, the notice is the empty string.
  EXPECT_EQ(LeftCopiesNotice({}), "");
  EXPECT_EQ(LeftCopiesNotice({{"/d/.vornalt-original-7-0", "/d/dump.sql"}}),
            "A job died while rewriting /d/dump.sql: its original is kept whole in "
            "/d/.vornalt-original-7-0. Move it back over the file to have the original again.\n");
}

}  // namespace
