#include "engine/job.h"

#include <algorithm>
#include <cstring>

#include "engine/block_matcher.h"
#include "engine/careful_rewrite.h"
#include "engine/edit_scan.h"
#include "engine/pattern_scan.h"
#include "engine/stream_scan.h"
#include "fs/native_file.h"
#include "runtime/allocation_limit.h"

namespace {

// Enough queued files to keep every worker busy while the walk reads the
// next folder; each holds its folder open, so not many more.
constexpr size_t kQueueCapacity = 128;

// A dry run: every file with an occurrence would be rewritten.
class CountingSink final : public RewriteSink {
 public:
  void Begin(const RewriteTarget&) override {}
  void Edit(const FileEdit&) override {}
  RewriteResult Finish() override { return {FileOutcome::Rewritten, 0}; }
};

// Reads the open file whole; one byte more is asked for, so that a file that
// grew since its size was taken shows.
RewriteResult ReadWhole(const NativeFile& file, uint64_t listedSize, FileBuffer& buffer) {
  if (listedSize > kLargestFileHeld) return {FileOutcome::NoMemory, 0};
  const size_t size = static_cast<size_t>(listedSize);
  if (!buffer.Reserve(size + 1)) return {FileOutcome::NoMemory, 0};
  size_t got = 0;
  const SystemError error = ReadFully(file, 0, {buffer.bytes.get(), size + 1}, got);
  if (error != 0) return {FileOutcome::NotRead, error};
  if (got != size) return {FileOutcome::SizeChanged, 0};
  buffer.size = size;
  return {FileOutcome::Unchanged, 0};
}

// Opens the listed file and checks that it is still the one the walk listed.
RewriteResult OpenListed(const ListedFile& file, bool followLinks, NativeFile& in,
                         FileStamp& stamp) {
  SystemError error = OpenFileIn(*file.folder, file.name, FileAccess::Read, followLinks, in);
  if (error != 0) return {FileOutcome::NotOpened, error};
  error = StampOf(in, stamp);
  if (error != 0) return {FileOutcome::NotRead, error};
  if (!(stamp.identity == file.stamp.identity)) return {FileOutcome::ChangedByOther, 0};
  return {FileOutcome::Unchanged, 0};
}

// Opens the listed file, checks that it is still the one the walk listed and
// reads it whole.
RewriteResult ReadListed(const ListedFile& file, bool followLinks, FileStamp& stamp,
                         FileBuffer& buffer) {
  NativeFile in;
  const RewriteResult opened = OpenListed(file, followLinks, in, stamp);
  if (opened.outcome != FileOutcome::Unchanged) return opened;
  const RewriteResult read = ReadWhole(in, stamp.size, buffer);
  if (read.outcome != FileOutcome::Unchanged) return read;
  const SystemError error = in.Close();
  if (error != 0) return {FileOutcome::NotRead, error};
  return read;
}

// Counting is all the first pass of a streamed file does.
void CountOnly(void*, uint64_t) {}

// A stream read short or failed: the file's size changed, or a read failed.
RewriteResult StreamProblem(const StreamScanResult& scan) {
  if (scan.error != 0) return {FileOutcome::NotRead, scan.error};
  return {FileOutcome::SizeChanged, 0};
}

bool HoldsNul(std::span<const char> content) {
  return std::memchr(content.data(), 0, content.size()) != nullptr;
}

const char* OutcomeWords(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::Unchanged:
    case FileOutcome::Rewritten:
      return "";
    case FileOutcome::NotOpened:
      return "cannot be opened; left alone";
    case FileOutcome::NotRead:
      return "cannot be read; left alone";
    case FileOutcome::SizeChanged:
      return "its size changed while it was read; left alone";
    case FileOutcome::NoMemory:
      return "too large to hold in memory; left alone";
    case FileOutcome::NameTooLong:
      return "its path is too long; left alone";
    case FileOutcome::NotRewritten:
      return "cannot be opened for writing; left unchanged";
    case FileOutcome::Restored:
      return "writing it failed; its original content was put back";
    case FileOutcome::Damaged:
      return "writing it failed and its original content could not be put back: "
             "the file is damaged";
    case FileOutcome::ChangedByOther:
      return "changed by another program during the job; left alone";
    case FileOutcome::ChangedWhileWriting:
      return "changed by another program while it was rewritten; its original content was "
             "written back over the start and the other program's bytes were kept";
    case FileOutcome::NotListed:
      return "left alone";
    case FileOutcome::NotJournaled:
      return "its original cannot be recorded in the journal; left alone";
    case FileOutcome::BinaryLeftAlone:
      return "binary file, left alone";
    case FileOutcome::PatternStopped:
      return "left alone";
    case FileOutcome::NotCopied:
      return "its original cannot be copied aside before it is rewritten; left alone";
  }
  return "failed";
}

}  // namespace

uint64_t WholeFileLimit(uint32_t jobs) {
  const uint64_t share = kWholeFilesBudget / std::max<uint32_t>(jobs, 1);
  return std::clamp<uint64_t>(share, uint64_t{64} << 10, uint64_t{16} << 20);
}

size_t WriteBufferSize(uint32_t jobs) {
  const uint64_t share = kWriteBuffersBudget / std::max<uint32_t>(jobs, 1);
  return static_cast<size_t>(std::clamp<uint64_t>(share, uint64_t{64} << 10, kWriteBuffer));
}

TreeWalkOptions WalkOptions(const JobOptions& options) {
  TreeWalkOptions walk;
  walk.masks = options.masks;
  walk.excludes = options.excludes;
  walk.recursive = options.recursive;
  walk.followLinks = options.followLinks;
  return walk;
}

bool IsProblem(FileOutcome outcome) {
  return outcome != FileOutcome::Unchanged && outcome != FileOutcome::Rewritten &&
         outcome != FileOutcome::BinaryLeftAlone;
}

std::string DescribeOutcome(FileOutcome outcome, SystemError error) {
  std::string text = OutcomeWords(outcome);
  if (error == 0) return text;
  // The reason goes right after the first clause: "cannot be opened:
  // Permission denied; left alone".
  const size_t clauseEnd = text.find_first_of(";:");
  const std::string reason = ": " + DescribeSystemError(error);
  text.insert(clauseEnd == std::string::npos ? text.size() : clauseEnd, reason);
  return text;
}

ReplaceJob::ReplaceJob(JobOptions options, JobEventHandler onEvent)
    : options_(std::move(options)), onEvent_(std::move(onEvent)) {
  task_ = {options_.find, options_.replace, static_cast<uint8_t>(options_.caseSensitive ? 1 : 0),
           static_cast<uint8_t>(options_.dryRun ? 1 : 0)};
  wholeFileLimit_ = WholeFileLimit(options_.jobs);
  WriterSettings writer{false, WriteBufferSize(options_.jobs), options_.copyNotes};
  makeSink_ = [dryRun = options_.dryRun, writer]() -> std::unique_ptr<RewriteSink> {
    if (dryRun) return std::make_unique<CountingSink>();
    return std::make_unique<FileWriterSink>(writer);
  };
}

ReplaceJob::~ReplaceJob() {
  FinishWorkers();
}

void ReplaceJob::SetSinkMaker(SinkMaker maker) {
  makeSink_ = std::move(maker);
}

JobResult ReplaceJob::Run() {
  BuildUpperTable();
  StartWorkers();
  TreeWalkEvents& events = *this;
  const SystemError rootError =
      options_.source ? options_.source(events)
                      : WalkTreeCarefully(options_.root, WalkOptions(options_), events);
  FinishWorkers();
  std::lock_guard guard(recordLock_);
  result_.rootError = rootError;
  result_.counters.filesFound = filesSearched_.load();
  result_.stopped = Stopped();
  return result_;
}

void ReplaceJob::Stop() {
  stop_.store(true);
}

JobProgress ReplaceJob::Progress() const {
  return {filesSearched_.load(std::memory_order_relaxed),
          bytesRead_.load(std::memory_order_relaxed)};
}

bool ReplaceJob::Stopped() {
  if (stop_.load(std::memory_order_relaxed)) return true;
  return options_.stopRequest != nullptr && options_.stopRequest->load(std::memory_order_relaxed);
}

void ReplaceJob::Problem(std::string_view path, std::string_view reason) {
  const std::string text = std::string(reason) + "; " + OutcomeWords(FileOutcome::NotListed);
  Record(path, FileOutcome::NotListed, 0, text);
}

void ReplaceJob::File(ListedFile file) {
  if (workers_.empty()) {
    Process(file, own_);
    return;
  }
  {
    std::unique_lock guard(queueLock_);
    queueChanged_.wait(guard, [this] { return queue_.size() < kQueueCapacity; });
    queue_.push_back(std::move(file));
  }
  queueChanged_.notify_all();
}

void ReplaceJob::StartWorkers() {
  walkDone_ = false;
  if (options_.jobs < 2) {
    PrepareWorker(own_);
    return;
  }
  for (uint32_t i = 0; i < options_.jobs; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

void ReplaceJob::FinishWorkers() {
  {
    std::lock_guard guard(queueLock_);
    walkDone_ = true;
  }
  queueChanged_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void ReplaceJob::WorkerLoop() {
  Worker worker;
  PrepareWorker(worker);
  for (;;) {
    ListedFile file;
    {
      std::unique_lock guard(queueLock_);
      queueChanged_.wait(guard, [this] { return !queue_.empty() || walkDone_; });
      if (queue_.empty()) return;
      file = std::move(queue_.front());
      queue_.pop_front();
    }
    queueChanged_.notify_all();
    ProcessQueued(file, worker);
  }
}

// Big files wait for each other, so that at most one of them is in memory.
void ReplaceJob::ProcessQueued(ListedFile& file, Worker& worker) {
  const bool solo = TakesTurns(file);
  if (solo) {
    std::unique_lock guard(queueLock_);
    soloDone_.wait(guard, [this] { return !soloBusy_; });
    soloBusy_ = true;
  }
  Process(file, worker);
  if (solo) {
    {
      std::lock_guard guard(queueLock_);
      soloBusy_ = false;
    }
    soloDone_.notify_one();
  }
}

bool ReplaceJob::TakesTurns(const ListedFile& file) const {
  return file.stamp.size > wholeFileLimit_;
}

// Whole words need the bytes around each occurrence, which a window cut
// between two reads may not hold: such a job holds its files whole.
bool StreamsFile(const JobOptions& options, uint64_t size) {
  return !options.pattern && size > options.streamAbove;
}

TextEnd SearchEnd(const JobOptions& options) {
  return options.binaryFiles == BinaryFiles::Whole ? TextEnd::BufferEnd : TextEnd::FirstNul;
}

bool ReplaceJob::Streams(const ListedFile& file) const {
  return StreamsFile(options_, file.stamp.size);
}

// Big files take turns with one buffer, so that memory stays under the
// largest file held whole plus WholeFileLimit per job; each job keeps its
// own buffer for the others.
FileBuffer& ReplaceJob::BufferFor(const ListedFile& file, Worker& worker) {
  return TakesTurns(file) ? soloBuffer_ : worker.buffer;
}

void ReplaceJob::Process(const ListedFile& file, Worker& worker) {
  ProcessOnce(file, worker);
  if (options_.onFileDone) options_.onFileDone(file.order);
}

// A file queued before a stop is not started: only files already being
// written are finished.
void ReplaceJob::ProcessOnce(const ListedFile& file, Worker& worker) {
  if (Stopped()) return;
  if (options_.onFileStart) options_.onFileStart(file);
  filesSearched_.fetch_add(1, std::memory_order_relaxed);
  if (Streams(file)) {
    ProcessStreamed(file, worker);
    return;
  }
  FileStamp stamp;
  FileBuffer& buffer = BufferFor(file, worker);
  RewriteResult read = ReadListed(file, options_.followLinks, stamp, buffer);
  bytesRead_.fetch_add(buffer.size, std::memory_order_relaxed);
  if (read.outcome != FileOutcome::Unchanged) {
    Record(file.path, read.outcome, 0, DescribeOutcome(read.outcome, read.error));
    return;
  }
  const std::span<const char> content{buffer.bytes.get(), buffer.size};
  if (options_.binaryFiles == BinaryFiles::LeftAlone && HoldsNul(content)) {
    Record(file.path, FileOutcome::BinaryLeftAlone, 0, OutcomeWords(FileOutcome::BinaryLeftAlone));
    return;
  }
  const RewriteTarget target{*file.folder,         file.name,  file.path, stamp, content,
                             options_.followLinks, file.order, nullptr};
  std::string problem;
  const ScanResult scan = Scan(target, worker, problem);
  if (!problem.empty()) {
    Record(file.path, FileOutcome::PatternStopped, 0, problem);
    return;
  }
  if (scan.replacements == 0) return;
  const FileOutcome outcome = scan.rewrite.outcome;
  Record(file.path, outcome, scan.replacements, DescribeOutcome(outcome, scan.rewrite.error));
}

// Read twice, never held: first to count the occurrences (and find a NUL
// byte) before anything is touched, then, once the sink has its copy of the
// original, from that copy to hand the sink the edits. The replacements
// counted are those the second pass handed over, which are what was written;
// a second pass that cannot read the copy whole has the original put back.
void ReplaceJob::ProcessStreamed(const ListedFile& file, Worker& worker) {
  NativeFile in;
  FileStamp stamp;
  const RewriteResult opened = OpenListed(file, options_.followLinks, in, stamp);
  if (opened.outcome != FileOutcome::Unchanged) {
    Record(file.path, opened.outcome, 0, DescribeOutcome(opened.outcome, opened.error));
    return;
  }
  std::vector<char> window(StreamWindowSize(task_.find.size()));
  OriginalSource source{&in, 0, false};
  const StreamScanResult counted = ScanStream(task_, SearchEnd(options_), options_.wholeWords,
                                              source, stamp.size, window, CountOnly, nullptr);
  bytesRead_.fetch_add(stamp.size, std::memory_order_relaxed);
  if (counted.error != 0 || !counted.whole) {
    const RewriteResult problem = StreamProblem(counted);
    Record(file.path, problem.outcome, 0, DescribeOutcome(problem.outcome, problem.error));
    return;
  }
  if (options_.binaryFiles == BinaryFiles::LeftAlone && counted.holdsNul) {
    Record(file.path, FileOutcome::BinaryLeftAlone, 0, OutcomeWords(FileOutcome::BinaryLeftAlone));
    return;
  }
  if (counted.found == 0) return;
  const RewriteTarget target{*file.folder,         file.name,  file.path, stamp, {},
                             options_.followLinks, file.order, &source};
  RewriteSink& sink = *worker.sink;
  sink.Begin(target);
  const StreamScanResult handed = ScanStreamIntoSink(
      task_, SearchEnd(options_), options_.wholeWords, source, stamp.size, window, sink);
  if (handed.error != 0 || !handed.whole) {
    sink.Abandon(handed.error != 0 ? handed.error : EndOfFileError());
  }
  const RewriteResult result = sink.Finish();
  const auto replacements = static_cast<uint32_t>(handed.found);
  Record(file.path, result.outcome, replacements, DescribeOutcome(result.outcome, result.error));
}

void ReplaceJob::PrepareWorker(Worker& worker) {
  worker.sink = makeSink_();
  if (options_.pattern) worker.patternScan = std::make_unique<PatternScan>(*options_.pattern);
}

ScanResult ReplaceJob::Scan(const RewriteTarget& target, Worker& worker, std::string& problem) {
  const TextEnd end = SearchEnd(options_);
  if (worker.patternScan) return worker.patternScan->Scan(target, *worker.sink, end, problem);
  return ScanIntoSink(task_, target, *worker.sink, end, options_.wholeWords);
}

void ReplaceJob::Record(std::string_view path, FileOutcome outcome, uint32_t replacements,
                        std::string_view reason) {
  std::lock_guard guard(recordLock_);
  if (outcome == FileOutcome::Rewritten) {
    ++result_.counters.filesChanged;
    result_.counters.replacements += replacements;
  } else if (outcome == FileOutcome::BinaryLeftAlone) {
    ++result_.binaryLeftAlone;
  } else {
    ++result_.problems;
  }
  if (onEvent_) onEvent_({path, outcome, replacements, reason});
}
