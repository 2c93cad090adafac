#include "app/desktop_job.h"

#include "common/text.h"
#include "engine/job.h"
#include "runtime/interrupt.h"

namespace {

std::string Text(std::span<const char> buffer) {
  return std::string(buffer.data(), TextLength(buffer));
}

}  // namespace

void RunDesktopJob(std::span<const char> path, std::span<const char> mask,
                   std::span<const char> find, std::span<const char> replace, uint8_t casesensitive,
                   uint8_t subdir, uint32_t& filesFound, uint32_t& filesChanged,
                   uint32_t& replacements) {
  JobOptions options;
  options.root = Text(path);
  options.masks = {Text(mask)};
  options.find = Text(find);
  options.replace = Text(replace);
  options.caseSensitive = casesensitive != 0;
  options.recursive = subdir != 0;
  options.stopRequest = &InterruptRequested();
  CatchInterrupts();
  const JobResult result = ReplaceJob(options, nullptr).Run();
  ReleaseInterrupts();
  if (InterruptExitStatus() != 0) EndAsInterrupted();
  filesFound = result.counters.filesFound;
  filesChanged = result.counters.filesChanged;
  replacements = result.counters.replacements;
}
