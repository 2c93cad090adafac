// The desktop program's preview over real files: it writes nothing, lists
// the files that would change with their replacements, makes each file's
// diff again when it is shown, saves the patch of them all, and the job run
// after it ("Replace all") touches only the files as they were previewed.
#include <gtest/gtest.h>

#include "app/desktop_job.h"
#include "app/desktop_tree_test_support.h"
#include "app/diff_lines.h"
#include "app/file_diff.h"
#include "app/patch_task.h"
#include "engine/pattern_job.h"

namespace {

std::shared_ptr<PreviewList> Preview(const DesktopTree& tree) {
  auto list = std::make_shared<PreviewList>();
  DesktopJob preview({tree.Job("Monday", "Friday"), nullptr, list, nullptr});
  preview.Run();
  EXPECT_EQ(preview.Progress().counts.substr(preview.Progress().counts.find(',')),
            ", 2 files would change, 3 replacements");
  return list;
}

void WriteNotes(const DesktopTree& tree) {
  tree.Write("letter.txt", "Dear Ann,\nthe meeting moves to Monday at ten.\r\nBest, Bo\n");
  tree.Write("plans/week.txt", "Monday: plan\nTuesday: build\nMonday: review\n");
  tree.Write("plans/other.txt", "nothing to change\n");
}

TEST(DesktopPreview, ListsTheFilesWritesNothingAndSavesTheirPatch) {
  DesktopTree tree;
  WriteNotes(tree);
  const auto before = tree.Snapshot();
  const std::shared_ptr<PreviewList> list = Preview(tree);
  EXPECT_EQ(tree.Snapshot(), before);
  ASSERT_EQ(list->Size(), 2u);

  std::string whole;
  for (size_t i = 0; i < list->Size(); ++i) {
    const PreviewEntry entry = list->At(i);
    const FileDiff diff = DiffOfPreviewed(tree.Job("Monday", "Friday"), entry);
    ASSERT_EQ(diff.problem, "");
    if (entry.path == tree.Path("letter.txt")) {
      EXPECT_EQ(entry.replacements, 1u);
      EXPECT_EQ(diff.part,
                "diff --git a/letter.txt b/letter.txt\n--- a/letter.txt\n+++ b/letter.txt\n"
                "@@ -1,3 +1,3 @@\n Dear Ann,\n-the meeting moves to Monday at ten.\r\n"
                "+the meeting moves to Friday at ten.\r\n Best, Bo\n");
    } else {
      EXPECT_EQ(entry.path, tree.Path("plans/week.txt"));
      EXPECT_EQ(entry.replacements, 2u);
    }
    whole += diff.part;
  }
  const std::string target = tree.Path("../saved.diff");
  PatchTask save(tree.Job("Monday", "Friday"), list, target);
  save.Run();
  EXPECT_EQ(save.Report(), "The patch of 2 files was saved to " + target + ".");
  EXPECT_EQ(tree.Read("../saved.diff"), whole);
  EXPECT_EQ(tree.Snapshot(), before);
}

// A file's diff is made by the job's own scan: a pattern job's by its
// pattern, a file the job would stream by the stream (one line, as for the
// command line), never by the find text read as a literal block.
TEST(DesktopPreview, EachFilesDiffIsMadeAsTheJobSearches) {
  DesktopTree tree;
  WriteNotes(tree);
  const std::shared_ptr<PreviewList> list = Preview(tree);
  ASSERT_EQ(list->Size(), 2u);
  JobOptions pattern = tree.Job("Mon(day)", "Fri$1");
  std::string problem;
  pattern.pattern = MakePatternJob(pattern.find, pattern.replace, PatternOptions{}, problem);
  ASSERT_TRUE(pattern.pattern) << problem;
  JobOptions streamed = tree.Job("Monday", "Friday");
  streamed.streamAbove = 16;
  for (size_t i = 0; i < list->Size(); ++i) {
    const PreviewEntry entry = list->At(i);
    const FileDiff literal = DiffOfPreviewed(tree.Job("Monday", "Friday"), entry);
    const FileDiff patterned = DiffOfPreviewed(pattern, entry);
    EXPECT_EQ(patterned.problem, "");
    EXPECT_EQ(patterned.part, literal.part);
    const FileDiff large = DiffOfPreviewed(streamed, entry);
    EXPECT_EQ(large.problem, "");
    const std::string name = entry.path.substr(tree.Root().size() + 1);
    EXPECT_EQ(large.part, "Large file a/" + name + " would change (" +
                              std::to_string(entry.replacements) +
                              " replacements; too large to show)\n");
  }
}

// A file written after the preview is left alone and named, as is a file
// that would change now but was not in the preview; the others are replaced.
TEST(DesktopPreview, ReplaceAllTouchesOnlyTheFilesAsTheyWerePreviewed) {
  DesktopTree tree;
  WriteNotes(tree);
  const std::shared_ptr<PreviewList> list = Preview(tree);
  tree.Write("plans/week.txt", "Monday: plan\nMonday: review\n");
  tree.Write("plans/other.txt", "Monday too\n");
  EXPECT_EQ(DiffOfPreviewed(tree.Job("Monday", "Friday"), list->At(1)).problem,
            "changed since the preview; left alone");

  DesktopJob job({tree.Job("Monday", "Friday"), nullptr, nullptr, list});
  job.Run();
  EXPECT_EQ(tree.Read("letter.txt"),
            "Dear Ann,\nthe meeting moves to Friday at ten.\r\nBest, Bo\n");
  EXPECT_EQ(tree.Read("plans/week.txt"), "Monday: plan\nMonday: review\n");
  EXPECT_EQ(tree.Read("plans/other.txt"), "Monday too\n");
  const std::string report = job.Report();
  EXPECT_EQ(report.substr(0, report.find("\n\n")), "3 files found.\n1 replacements in 1 files.");
  EXPECT_NE(report.find(tree.Path("plans/week.txt") + ": changed since the preview; left alone"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(tree.Path("plans/other.txt") + ": changed since the preview; left alone"),
            std::string::npos)
      << report;
}

// A previewed file that no longer holds the text is named too.
TEST(DesktopPreview, ReplaceAllNamesAPreviewedFileThatLostTheText) {
  DesktopTree tree;
  WriteNotes(tree);
  const std::shared_ptr<PreviewList> list = Preview(tree);
  tree.Write("plans/week.txt", "Sunday: rest\n");
  DesktopJob job({tree.Job("Monday", "Friday"), nullptr, nullptr, list});
  job.Run();
  EXPECT_NE(job.Report().find(tree.Path("plans/week.txt") + ": changed since the preview"),
            std::string::npos)
      << job.Report();
}

// The list grows while the walk goes on: at each file's first edit it holds
// every file before it, and no diff is kept.
TEST(DesktopPreview, TheListFillsWhileTheWalkGoesOn) {
  DesktopTree tree;
  for (int i = 0; i < 5; ++i) tree.Write("sub" + std::to_string(i) + "/f.txt", "Monday Monday");
  auto list = std::make_shared<PreviewList>();
  std::vector<size_t> sizes;
  std::string current;
  SetJobTestHooks({nullptr, [&](const RewriteTarget& target, const FileEdit&, DesktopJob&) {
                     if (target.path == current) return;
                     current = target.path;
                     sizes.push_back(list->Size());
                   }});
  DesktopJob preview({tree.Job("Monday", "Friday"), nullptr, list, nullptr});
  preview.Run();
  SetJobTestHooks({});
  EXPECT_EQ(sizes, (std::vector<size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list->Size(), 5u);
  EXPECT_EQ(list->At(4).replacements, 2u);
}

TEST(DiffLines, KindsOfLinesAndTheirCrBytes) {
  const std::vector<DiffLine> lines = SplitDiffLines(
      "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n same\n-old\r\n+new\r\n"
      "\\ No newline at end of file\n");
  const DiffLineKind kinds[] = {DiffLineKind::Header, DiffLineKind::Header,  DiffLineKind::Header,
                                DiffLineKind::Hunk,   DiffLineKind::Context, DiffLineKind::Removed,
                                DiffLineKind::Added,  DiffLineKind::Note};
  ASSERT_EQ(lines.size(), std::size(kinds));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].kind, kinds[i]) << i;
  EXPECT_EQ(lines[5].text, "-old\r");
  EXPECT_EQ(SplitAtCr(lines[5].text), (std::vector<std::string_view>{"-old", ""}));
  EXPECT_EQ(SplitAtCr("a\rb\r\rc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
  EXPECT_EQ(SplitAtCr("plain"), std::vector<std::string_view>{"plain"});
  EXPECT_EQ(SplitDiffLines("Binary file a/x would change (2 replacements)\n")[0].kind,
            DiffLineKind::Header);
}

}  // namespace
