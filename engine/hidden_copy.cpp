#include "engine/hidden_copy.h"

#include <atomic>

#include "common/types.h"
#include "engine/original_source.h"
#include "fs/absolute_path.h"
#include "fs/own_file.h"

namespace {

constexpr std::string_view kCopyPrefix = ".vornalt-original-";
constexpr std::string_view kNotePrefix = "copy-";
constexpr std::string_view kNoteSuffix = ".note";
// Another process may have left a copy of the same number behind.
constexpr int kCreateAttempts = 16;

std::atomic<uint64_t> gNextCopy{0};

std::string UniqueTail() {
  return std::to_string(CurrentProcessId()) + "-" + std::to_string(gNextCopy.fetch_add(1));
}

// The note: the copy's path on a line, written before the copy is filled,
// then the file's path on the next, written once the copy is whole. A note
// without the file's line belongs to a copy that was never whole, made for a
// file that was never touched.
bool ParseNote(std::string_view text, LeftCopy& left) {
  const size_t first = text.find('\n');
  if (first == 0 || first == std::string_view::npos) return false;
  left.copy = std::string(text.substr(0, first));
  const size_t second = text.find('\n', first + 1);
  if (second != std::string_view::npos) {
    left.file = std::string(text.substr(first + 1, second - first - 1));
  }
  return true;
}

// A note nobody holds locked any more, read; false while its job lives or
// when it cannot be read.
bool ReadLeftNote(const std::string& path, NativeFile& note, LeftCopy& left) {
  bool locked = false;
  if (OpenOwnFile(path, FileAccess::ReadWrite, note) != 0) return false;
  if (TryLockFile(note, locked) != 0 || !locked) return false;
  // Two paths, each up to the limit in characters of up to three bytes.
  std::string text(6 * size_t{kLongPathChars} + 2, '\0');
  size_t got = 0;
  if (ReadFully(note, 0, text, got) != 0) return false;
  return ParseNote(std::string_view(text).substr(0, got), left);
}

bool Exists(const std::string& path) {
  NativeFile probe;
  return OpenOwnFile(path, FileAccess::Read, probe) == 0;
}

}  // namespace

SystemError HiddenCopy::Make(const NativeFolder& folder, const std::string& path,
                             const NativeFile& from, uint64_t size, const std::string& notesFolder,
                             bool& whole) {
  folder_ = &folder;
  whole = true;
  SystemError error = CreateCopy();
  if (error == 0 && !notesFolder.empty()) error = StartNote(notesFolder);
  if (error == 0) error = ReserveFileSpace(file_, size);
  if (error == 0) error = CopyBytes(from, size, whole);
  if (error == 0 && whole) error = FinishNote(path);
  if (error != 0 || !whole) Remove();
  return error;
}

SystemError HiddenCopy::CreateCopy() {
  SystemError error = 0;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    name_ = std::string(kCopyPrefix) + UniqueTail();
    error = CreateHiddenFileIn(*folder_, name_, file_);
    if (error == 0) return 0;
  }
  name_.clear();
  return error;
}

SystemError HiddenCopy::StartNote(const std::string& notesFolder) {
  notePath_ = notesFolder + std::string(kNotePrefix) + UniqueTail() + std::string(kNoteSuffix);
  SystemError error = CreateOwnFile(notePath_, note_);
  if (error != 0) {
    notePath_.clear();
    return error;
  }
  bool locked = false;
  error = TryLockFile(note_, locked);
  noteText_ = AbsolutePath(folder_->Path() + name_) + "\n";
  if (error == 0) error = WriteFully(note_, 0, noteText_);
  return error;
}

SystemError HiddenCopy::FinishNote(const std::string& path) {
  if (notePath_.empty()) return 0;
  const std::string line = AbsolutePath(path) + "\n";
  return WriteFully(note_, noteText_.size(), line);
}

SystemError HiddenCopy::CopyBytes(const NativeFile& from, uint64_t size, bool& whole) {
  std::vector<char> buffer(kStreamPiece);
  uint64_t at = 0;
  SystemError written = 0;
  const SystemError read = ReadPieces(
      {&from, 0, false}, 0, size, buffer,
      [&](std::span<const char> piece) {
        if (written == 0) written = WriteFully(file_, at, piece);
        at += piece.size();
      },
      whole);
  return read != 0 ? read : written;
}

void HiddenCopy::Remove() {
  if (!name_.empty()) {
    file_.Close();
    RemoveFileIn(*folder_, name_);
    name_.clear();
  }
  if (!notePath_.empty()) {
    note_.Close();
    RemoveOwnFile(notePath_);
    notePath_.clear();
  }
}

std::vector<LeftCopy> FindLeftCopies(const std::string& notesFolder) {
  std::vector<LeftCopy> left;
  NativeFolder folder;
  std::vector<FolderEntry> entries;
  if (NativeFolder::OpenRoot(notesFolder, folder) != 0 || folder.List(entries) != 0) return left;
  for (const FolderEntry& entry : entries) {
    if (!entry.name.starts_with(kNotePrefix) || !entry.name.ends_with(kNoteSuffix)) continue;
    const std::string path = notesFolder + entry.name;
    NativeFile note;
    LeftCopy copy;
    if (!ReadLeftNote(path, note, copy)) continue;
    const bool exists = Exists(copy.copy);
    if (exists && !copy.file.empty()) {
      left.push_back(std::move(copy));
      continue;
    }
    if (exists) RemoveOwnFile(copy.copy);
    note.Close();
    RemoveOwnFile(path);
  }
  return left;
}
