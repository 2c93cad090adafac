#include "app/file_diff.h"

#include "app/preview_check.h"
#include "engine/edit_scan.h"
#include "engine/preview_sink.h"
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

// The file's bytes, read through the name the preview listed, while it is
// still the file the preview read.
std::string ReadPreviewed(const PreviewEntry& entry, bool followLinks, NativeFolder& folder,
                          std::string& content) {
  const size_t cut = entry.path.find_last_of(kPathSeparator) + 1;
  NativeFile file;
  FileStamp stamp;
  SystemError error = NativeFolder::OpenRoot(entry.path.substr(0, cut), folder);
  if (error == 0)
    error = OpenFileIn(folder, entry.path.substr(cut), FileAccess::Read, followLinks, file);
  if (error == 0) error = StampOf(file, stamp);
  if (error != 0) return DescribeOutcome(FileOutcome::NotOpened, error);
  if (!(stamp == entry.stamp)) return kChangedSincePreview;
  content.resize(stamp.size + 1);
  size_t got = 0;
  error = ReadFully(file, 0, content, got);
  if (error != 0) return DescribeOutcome(FileOutcome::NotRead, error);
  if (got != stamp.size) return kChangedSincePreview;
  content.resize(got);
  return {};
}

}  // namespace

FileDiff DiffOfPreviewed(const JobOptions& options, const PreviewEntry& entry) {
  FileDiff diff;
  NativeFolder folder;
  std::string content;
  diff.problem = ReadPreviewed(entry, options.followLinks, folder, content);
  if (!diff.problem.empty()) return diff;
  const ReplaceTask task{options.find, options.replace,
                         static_cast<uint8_t>(options.caseSensitive ? 1 : 0), 1};
  const std::string name = entry.path.substr(entry.path.find_last_of(kPathSeparator) + 1);
  const RewriteTarget target{folder, name,   entry.path, entry.stamp, content, options.followLinks,
                             0,      nullptr};
  PartOfOneFile part(diff.part);
  PreviewSink sink(PathsRoot(options.root).size(), kNoColors, part);
  if (ScanIntoSink(task, target, sink).replacements == 0) diff.problem = kChangedSincePreview;
  return diff;
}
