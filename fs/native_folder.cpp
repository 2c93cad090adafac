// The parts of NativeFolder that do not depend on the platform.
#include "fs/native_folder.h"

#include <utility>

// The moved-from folder keeps descriptor -1, so its destructor closes nothing.
NativeFolder::NativeFolder(NativeFolder&& other) noexcept
    : path_(std::move(other.path_)),
      fullPath_(std::move(other.fullPath_)),
      identity_(other.identity_),
      descriptor_(std::exchange(other.descriptor_, -1)) {}

// The old state goes to other, which releases it when it ends.
NativeFolder& NativeFolder::operator=(NativeFolder&& other) noexcept {
  std::swap(path_, other.path_);
  std::swap(fullPath_, other.fullPath_);
  std::swap(identity_, other.identity_);
  std::swap(descriptor_, other.descriptor_);
  return *this;
}

void NativeFolder::Hold(std::string path, std::string fullPath, const FileIdentity& identity,
                        int descriptor) {
  // Builds the new state in a temporary and move-assigns it, so the old descriptor is swapped into
  // held and closed when held ends at the close of Hold.
  NativeFolder held;
  held.path_ = std::move(path);
  held.fullPath_ = std::move(fullPath);
  held.identity_ = identity;
  held.descriptor_ = descriptor;
  *this = std::move(held);
}

namespace {

constexpr uint32_t kWindowsHidden = 0x2;
constexpr uint32_t kWindowsSystem = 0x4;
constexpr uint32_t kWindowsDirectory = 0x10;
constexpr uint32_t kWindowsReparsePoint = 0x400;

EntryKind KindOfWindowsAttributes(uint32_t attributes) {
  // The reparse point is checked first: attributes 0x410 (reparse point and folder) read as Link,
  // not Folder.
  if ((attributes & kWindowsReparsePoint) != 0) return EntryKind::Link;
  if ((attributes & kWindowsDirectory) != 0) return EntryKind::Folder;
  return EntryKind::File;
}

}  // namespace

EntryFacts FactsOfWindowsAttributes(uint32_t attributes) {
  // For example, 0x6 gives File, hidden and system.
  return {KindOfWindowsAttributes(attributes), (attributes & kWindowsHidden) != 0,
          (attributes & kWindowsSystem) != 0};
}
