#include <cstdlib>
#include <memory>

#include "common/text.h"
#include "engine/block_matcher.h"
#include "engine/file_rewriting.h"
#include "engine/path_text.h"
#include "engine/replace_job.h"
#include "fs/file_access.h"
#include "runtime/allocation_limit.h"

namespace {

struct FreeBlock {
  void operator()(char* block) const { std::free(block); }
};
using FileBuffer = std::unique_ptr<char, FreeBlock>;

// Room for the file's bytes, one byte more (to see a file that grew) and
// the NUL that ends its text.
FileBuffer TakeFileBuffer(uint32_t size) {
  if (size > kLargestFileHeld) return nullptr;
  return FileBuffer(static_cast<char*>(std::malloc(size_t{size} + 2)));
}

std::string_view TextView(std::span<const char> buffer) {
  return {buffer.data(), TextLength(buffer)};
}

}  // namespace

FileResult ReplaceInFileWith(const ReplaceTask& task, const char* folderPath, const char* fileName,
                             uint32_t size) {
  // A name cut to fit would be another file's name.
  PathText fullName{};
  if (!AppendWhole(fullName, folderPath, kPathCapacity) ||
      BoundedLength(fileName, kNameCapacity) > kNameChars ||
      !AppendWhole(fullName, fileName, kNameCapacity)) {
    return {FileOutcome::NameTooLong, 0};
  }

  const FileBuffer buffer = TakeFileBuffer(size);
  if (buffer == nullptr) return {FileOutcome::NoMemory, 0};

  FileRecord in;
  FileOpen(in, fullName.text, FileMode::ReadDenyNone);
  if (in.status != 0) return {FileOutcome::NotOpened, 0};
  // One read, asked for one byte more than the listing gave: exactly size
  // bytes back means the file is whole in memory. A file that grew or shrank
  // since it was listed, or whose size the listing cut to 32 bits, is left
  // alone, so that no byte that was not read is ever written.
  FileRead(in, buffer.get(), size + 1);
  const bool readOk = in.status == 0;
  const uint32_t got = in.count;
  FileClose(in);
  if (!readOk || in.status != 0) return {FileOutcome::NotRead, 0};
  if (got != size) return {FileOutcome::SizeChanged, 0};
  buffer.get()[size] = '\0';

  if (task.casesensitive == 0) BuildUpperTable();
  return RewriteFile(task, fullName.text, {buffer.get(), size});
}

void ReplaceInFile(const char* folderPath, const char* fileName, uint32_t size) {
  ReplaceJobState& state = gReplaceJobState;
  ++state.counters.filesFound;
  const ReplaceTask task{TextView(state.find), TextView(state.replace), state.casesensitive, 0};
  const FileResult result = ReplaceInFileWith(task, folderPath, fileName, size);
  // Only a file rewritten whole counts as changed, with its replacements.
  if (result.outcome != FileOutcome::Rewritten) return;
  ++state.counters.filesChanged;
  state.counters.replacements += result.replacements;
}
