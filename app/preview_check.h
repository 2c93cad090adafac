// A job run after its preview ("Replace all") touches only the files as they
// were previewed: a file whose identity, size or modification time changed
// since, or that the preview did not list, is left alone and named, and so
// is a listed file the job found no longer holding the text, or no more.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/preview_list.h"
#include "app/task_report.h"

inline constexpr char kChangedSincePreview[] = "changed since the preview; left alone";

class PreviewCheck {
 public:
  // list: a preview that has ended.
  explicit PreviewCheck(const PreviewList& list);

  // The job began to search path.
  void Reached(std::string_view path);
  // The job is about to write the file target: true when it is a file of the
  // preview, as it was previewed. A file refused is remembered.
  bool Allows(const RewriteTarget& target);
  // The job told what became of path. True when the check refused it, so
  // the job's own words for it give way to kChangedSincePreview.
  bool Accounted(std::string_view path);
  // After the job: names the listed files the job reached (or, when it
  // searched every file, should have reached) without telling of them.
  void NameMissing(bool searchedAll, NamedFiles& named) const;

  // Puts a check in front of each sink the job makes.
  std::unique_ptr<RewriteSink> Guard(std::unique_ptr<RewriteSink> inner);

 private:
  struct Listed {
    std::string path;
    FileStamp stamp;
    bool reached = false;
    bool accounted = false;
    bool refused = false;
  };
  Listed* Find(std::string_view path);

  std::mutex lock_;
  std::vector<Listed> listed_;
  std::unordered_map<std::string_view, size_t> byPath_;
  std::unordered_set<std::string> refusedUnlisted_;
};
