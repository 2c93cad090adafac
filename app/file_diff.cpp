/*
 * Rebuilds the diff of one file the preview listed: OpenPreviewed reopens it and checks its stamp,
 * then ScanAsTheJob runs the job's own scan into a PreviewSink, whose single part PartOfOneFile
 * captures. Any open or read error, a stamp or size that no longer matches, or a scan with no
 * replacements turns into a problem text, and the part is then emptied.
 */
#include "app/file_diff.h"

#include <vector>

#include "app/preview_check.h"
#include "engine/edit_scan.h"
#include "engine/pattern_scan.h"
#include "engine/preview_sink.h"
#include "engine/stream_scan.h"
#include "engine/tree_walk.h"
#include "fs/native_file.h"
#include "fs/native_folder.h"

namespace {

class PartOfOneFile final : public PreviewParts {
 public:
  explicit PartOfOneFile(std::string& part) : part_(part) {}
  void Put(uint64_t, std::string part) override { part_ = std::move(part); }

 private:
  std::string& part_;
};

// The file, opened through the name the preview listed, while it is still
// the file the preview read.
std::string OpenPreviewed(const PreviewEntry& entry, bool followLinks, NativeFolder& folder,
                          NativeFile& file) {
  // The cut falls just after the last separator, so "/d/a.txt" splits into "/d/" and "a.txt"; with
  // no separator, npos + 1 wraps to 0.
  const size_t cut = entry.path.find_last_of(kPathSeparator) + 1;
  FileStamp stamp;
  SystemError error = NativeFolder::OpenRoot(entry.path.substr(0, cut), folder);
  if (error == 0)
    error = OpenFileIn(folder, entry.path.substr(cut), FileAccess::Read, followLinks, file);
  if (error == 0) error = StampOf(file, stamp);
  if (error != 0) return DescribeOutcome(FileOutcome::NotOpened, error);
  // A different stamp means the file is not the one previewed, so no diff of it is made.
  if (!(stamp == entry.stamp)) return kChangedSincePreview;
  return {};
}

std::string ReadWhole(const NativeFile& file, uint64_t size, std::string& content) {
  // Reserving one byte more than the stamp's size lets a file that grew show up as got > size; got
  // must equal size exactly.
  content.resize(size + 1);
  size_t got = 0;
  const SystemError error = ReadFully(file, 0, content, got);
  if (error != 0) return DescribeOutcome(FileOutcome::NotRead, error);
  if (got != size) return kChangedSincePreview;
  content.resize(got);
  return {};
}

// The job's own scan of the file into the sink: its pattern, or its literal
// block read whole, or read in pieces when the job would stream the file.
uint64_t ScanAsTheJob(const JobOptions& options, RewriteTarget target, const NativeFile& file,
                      RewriteSink& sink, std::string& problem) {
  const ReplaceTask task{options.find, options.replace,
                         static_cast<uint8_t>(options.caseSensitive ? 1 : 0), 1};
  const TextEnd end = SearchEnd(options);
  // When the job would stream a file of this size, the file is scanned through a window sized from
  // the find text instead of being read whole.
  if (StreamsFile(options, target.stamp.size)) {
    OriginalSource source{&file, 0, false};
    target.streamed = &source;
    std::vector<char> window(StreamWindowSize(task.find.size()));
    sink.Begin(target);
    const StreamScanResult scan =
        ScanStreamIntoSink(task, end, options.wholeWords, source, target.stamp.size, window, sink);
    sink.Finish();
    if (scan.error != 0) problem = DescribeOutcome(FileOutcome::NotRead, scan.error);
    // An incomplete stream is reported as changed since the preview, replacing any read error text
    // set just above.
    if (!scan.whole) problem = kChangedSincePreview;
    return scan.found;
  }
  std::string content;
  problem = ReadWhole(file, target.stamp.size, content);
  if (!problem.empty()) return 0;
  target.original = content;
  if (options.pattern)
    return PatternScan(*options.pattern).Scan(target, sink, end, problem).replacements;
  return ScanIntoSink(task, target, sink, end, options.wholeWords).replacements;
}

}  // namespace

FileDiff DiffOfPreviewed(const JobOptions& options, const PreviewEntry& entry) {
  FileDiff diff;
  NativeFolder folder;
  NativeFile file;
  diff.problem = OpenPreviewed(entry, options.followLinks, folder, file);
  if (!diff.problem.empty()) return diff;
  const std::string name = entry.path.substr(entry.path.find_last_of(kPathSeparator) + 1);
  const RewriteTarget target{folder, name,   entry.path, entry.stamp, {}, options.followLinks,
                             0,      nullptr};
  PartOfOneFile part(diff.part);
  PreviewSink sink(PathsRoot(options.root).size(), kNoColors, part);
  const uint64_t replacements = ScanAsTheJob(options, target, file, sink, diff.problem);
  // Zero replacements is treated as a change since the preview.
  if (diff.problem.empty() && replacements == 0) diff.problem = kChangedSincePreview;
  // Any problem empties the part, so only the problem text is returned, never a partial diff.
  if (!diff.problem.empty()) diff.part.clear();
  return diff;
}
