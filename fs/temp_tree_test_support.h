// The temporary folder of every test: a fresh folder under the system's
// temporary folder, removed with everything in it afterwards, and small
// helpers to make and inspect the files in it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The root, without a separator at its end.
  const std::string& Root() const { return root_; }
  // The root followed by relative, whose '/' become the platform's separator.
  std::string Path(std::string_view relative) const;
  // The folder's path as the walk hands it to the visitor.
  std::string FolderPath(std::string_view relative) const;

  void Write(std::string_view relative, std::string_view bytes) const;
  std::string Read(std::string_view relative) const;
  uint64_t Size(std::string_view relative) const;
  void MakeFolder(std::string_view relative) const;
  bool Exists(std::string_view relative) const;

  // Sets the file's modification time a day back, so that any rewrite shows.
  void AgeFile(std::string_view relative) const;
  std::filesystem::file_time_type Modified(std::string_view relative) const;

 private:
  std::string root_;
};
