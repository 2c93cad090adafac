// One replacement job of the command line and the Linux desktop program:
// the careful walk, the careful rewrite through a sink, on one thread or
// several, with a stop flag, true counts and every file or folder left
// alone named with its reason. (The Windows program runs RunReplaceJob.)
//
// Whatever the number of parallel jobs, the bytes written and the counts are
// those of one job: the walk alone decides which files are processed (each
// file once, whatever the number of names that reach it), and each file is
// processed on its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/types.h"
#include "engine/edit_scan.h"
#include "engine/file_buffer.h"
#include "engine/replace_job.h"
#include "engine/rewrite_sink.h"
#include "engine/tree_walk.h"

// What becomes of a file holding a NUL byte: searched up to that byte (the
// desktop program, as the Windows program does), left alone, or searched
// whole, past its NUL bytes.
enum class BinaryFiles : uint8_t { UpToFirstNul, LeftAlone, Whole };

struct PatternJob;
class PatternScan;

// Memory stays flat whatever the files and the number of parallel jobs:
// each job holds whole only the files up to WholeFileLimit(jobs) and writes
// through WriteBufferSize(jobs); larger files take turns, one at a time,
// held whole up to streamAbove and streamed above it.
inline constexpr uint64_t kStreamAbove = uint64_t{128} << 20;
// What the parallel jobs' own buffers may hold together.
inline constexpr uint64_t kWholeFilesBudget = uint64_t{48} << 20;
inline constexpr uint64_t kWriteBuffersBudget = uint64_t{16} << 20;

uint64_t WholeFileLimit(uint32_t jobs);
size_t WriteBufferSize(uint32_t jobs);

// Where a job's files come from instead of the walk (a list of names): it
// hands each file to events as the walk would. Returns 0, or the error with
// which the source itself could not be read.
using FileSource = std::function<SystemError(TreeWalkEvents& events)>;

struct JobOptions {
  std::string root;                       // the folder, as the user gave it
  std::vector<std::string> masks{"*.*"};  // a file is processed when any matches
  std::vector<std::string> excludes;      // files and folders whose name matches are left out
  std::string find;                       // holds no NUL byte
  std::string replace;
  bool caseSensitive = true;
  bool recursive = false;
  bool followLinks = false;
  bool dryRun = false;      // count what would be replaced, write nothing
  bool wholeWords = false;  // only occurrences that are whole words
  BinaryFiles binaryFiles = BinaryFiles::UpToFirstNul;
  // FIND as a pattern with REPLACE as its template, checked; null: a literal block.
  std::shared_ptr<const PatternJob> pattern;
  FileSource source;  // null: the walk of root
  uint32_t jobs = 1;
  // A literal job streams the files above this size rather than hold them
  // whole (whole words too); a pattern job holds every file.
  uint64_t streamAbove = kStreamAbove;
  // Where the hidden copies of streamed files are noted while they live (see
  // engine/hidden_copy.h); empty: nowhere.
  std::string copyNotes;
  // Someone else's stop request (a signal handler's flag), read between files.
  const std::atomic<bool>* stopRequest = nullptr;
  // Told, with its place in the walk's order, of every file the walk
  // delivered once the job is done with it (also when it was not started
  // after a stop), after its sink has finished: output made per file can be
  // put in the walk's order whatever the number of parallel jobs.
  std::function<void(uint64_t order)> onFileDone;
  // Told of each file as its search begins, on the thread that searches it:
  // where the job is, for a display of its progress.
  std::function<void(const ListedFile& file)> onFileStart;
};

// A file rewritten, or a file or folder left alone or put back.
struct JobEvent {
  std::string_view path;
  FileOutcome outcome;
  uint32_t replacements;    // for Rewritten
  std::string_view reason;  // for failures: what happened, with the system's words
};

// Called one event at a time, in the order the files finish.
using JobEventHandler = std::function<void(const JobEvent&)>;

struct JobResult {
  JobCounters counters{};
  uint32_t problems = 0;         // files and folders named as left alone or put back
  uint32_t binaryLeftAlone = 0;  // found, but left alone for holding a NUL byte
  bool stopped = false;          // stopped before every file was searched
  SystemError rootError = 0;     // the folder itself could not be read: nothing ran
};

struct JobProgress {
  uint32_t filesSearched;
  uint64_t bytesRead;
};

using SinkMaker = std::function<std::unique_ptr<RewriteSink>()>;

class ReplaceJob final : private TreeWalkEvents {
 public:
  ReplaceJob(JobOptions options, JobEventHandler onEvent);
  ~ReplaceJob() override;
  ReplaceJob(const ReplaceJob&) = delete;
  ReplaceJob& operator=(const ReplaceJob&) = delete;

  // The sink for each parallel job; by default the file writer, or a sink
  // that only counts in a dry run.
  void SetSinkMaker(SinkMaker maker);

  // Runs the whole job; once.
  JobResult Run();
  // From any thread: no new file is started; files being written are finished.
  void Stop();
  // From any thread while the job runs.
  JobProgress Progress() const;

 private:
  void File(ListedFile file) override;
  void Problem(std::string_view path, std::string_view reason) override;
  bool Stopped() override;

  void StartWorkers();
  void FinishWorkers();
  void WorkerLoop();
  // What one parallel job keeps from file to file.
  struct Worker {
    std::unique_ptr<RewriteSink> sink;
    FileBuffer buffer;
    std::unique_ptr<PatternScan> patternScan;  // for a pattern job
  };

  void ProcessQueued(ListedFile& file, Worker& worker);
  bool TakesTurns(const ListedFile& file) const;
  bool Streams(const ListedFile& file) const;
  FileBuffer& BufferFor(const ListedFile& file, Worker& worker);
  void Process(const ListedFile& file, Worker& worker);
  void ProcessOnce(const ListedFile& file, Worker& worker);
  void ProcessStreamed(const ListedFile& file, Worker& worker);
  ScanResult Scan(const RewriteTarget& target, Worker& worker, std::string& problem);
  void PrepareWorker(Worker& worker);
  void Record(std::string_view path, FileOutcome outcome, uint32_t replacements,
              std::string_view reason);

  JobOptions options_;
  ReplaceTask task_;
  JobEventHandler onEvent_;
  SinkMaker makeSink_;
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> filesSearched_{0};
  std::atomic<uint64_t> bytesRead_{0};

  std::mutex recordLock_;  // guards result_ and the calls of onEvent_
  JobResult result_;

  std::mutex queueLock_;  // guards the queue, walkDone_ and soloBusy_
  std::condition_variable queueChanged_;
  std::condition_variable soloDone_;
  std::deque<ListedFile> queue_;
  bool walkDone_ = false;
  bool soloBusy_ = false;
  uint64_t wholeFileLimit_;  // WholeFileLimit of the number of jobs
  Worker own_;               // the walk's thread's, with one job
  FileBuffer soloBuffer_;    // for the files that take turns and are held whole
  std::vector<std::thread> workers_;
};

// The walk of the job options describe: which files it delivers, in which
// order. (A count of the files a job will search walks the same way.)
TreeWalkOptions WalkOptions(const JobOptions& options);

// Whether the job reads a file of this size in pieces rather than whole.
bool StreamsFile(const JobOptions& options, uint64_t size);
// Where the job's search of a file's content ends.
TextEnd SearchEnd(const JobOptions& options);

// "cannot be opened: Permission denied" and the like: the outcome in our
// words, with the system's reason when there is one.
std::string DescribeOutcome(FileOutcome outcome, SystemError error);

// True for the outcomes that name a file or folder as left alone or put back
// (a binary file left alone as asked is none).
bool IsProblem(FileOutcome outcome);
