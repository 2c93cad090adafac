/*
 * Builds the text of the desktop program's questions and notices about taking jobs back. ShortText
 * and StartedAt format a job's find text and start time for UndoQuestion. FindRecovery walks the
 * job list from its end and totals the jobs that need recovery. RecoveryQuestion words its
 * question from those totals.
 */
#include "app/job_questions.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Bytes of the find text in a question.
constexpr size_t kShortText = 40;

// At most kShortText bytes, cut before a character; line breaks and other
// control bytes are written as escapes, so the text stays on one line.
std::string ShortText(const std::string& text) {
  // Stepping back over UTF-8 continuation bytes (10xxxxxx) keeps a character whole: in a 50-byte
  // text whose byte 40 continues a character, size drops to that character's lead byte. A text of
  // 40 bytes or fewer skips the loop.
  size_t size = std::min(text.size(), kShortText);
  while (size > 0 && size < text.size() &&
         (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
    --size;
  }
  std::string shown = "\"";
  for (const char c : std::string_view(text).substr(0, size)) {
    const auto byte = static_cast<unsigned char>(c);
    char escape[8];
    if (c == '\n' || c == '\r' || c == '\t') {
      // Tab, CR and LF become two-character escapes such as \n, and other control bytes become
      // \xNN, so byte 1 is written as \x01. Eight bytes hold either form with its NUL.
      std::snprintf(escape, sizeof escape, "\\%c", c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
    } else if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    } else {
      escape[0] = c;
      escape[1] = '\0';
    }
    shown += escape;
  }
  shown += '"';
  // The dots after the closing quote mark a text that was cut.
  if (size < text.size()) shown += "...";
  return shown;
}

std::string StartedAt(int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  // localtime gives null for a time it cannot convert, and the text then stays "?".
  const std::tm* local = std::localtime(&time);
  char text[32] = "?";
  if (local != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
  return text;
}

}  // namespace

std::string UndoQuestion(const JobInfo& job) {
  return "Take back the last job?\n\nJob " + std::to_string(job.number) + " of " +
         StartedAt(job.begin.startedAt) + "\nFolder: " + job.begin.root +
         "\nFind: " + ShortText(job.begin.find) +
         "\nFiles changed: " + std::to_string(job.filesChanged);
}

Recovery FindRecovery(const std::vector<JobInfo>& jobs) {
  Recovery recovery;
  // The walk runs from the list's end, so the gathered jobs come out in the reverse of the list's
  // order.
  for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
    if (!NeedsRecovery(job->state)) continue;
    recovery.jobs.push_back(*job);
    recovery.files += job->filesChanged;
    // This stays false only when no gathered job is Unfinished, and RecoveryQuestion then words
    // the question for undos.
    recovery.jobDied = recovery.jobDied || job->state == JobState::Unfinished;
  }
  return recovery;
}

// An undo that died is finished by taking its job back again.
std::string RecoveryQuestion(const Recovery& recovery) {
  const std::string files = " (" + std::to_string(recovery.files) + " files).";
  // The undo wording wins whatever the count. Two jobs, one Unfinished, with 3 and 4 files, give
  // "Earlier jobs did not finish (7 files). Take them back now?"
  if (!recovery.jobDied) return "An earlier undo did not finish" + files + " Finish it now?";
  if (recovery.jobs.size() > 1)
    return "Earlier jobs did not finish" + files + " Take them back now?";
  return "An earlier job did not finish" + files + " Take it back now?";
}

// Each copy gets its own sentence ending in a line break; an empty vector gives an empty string.
std::string LeftCopiesNotice(const std::vector<LeftCopy>& copies) {
  std::string notice;
  for (const LeftCopy& left : copies) {
    notice.append("A job died while rewriting ").append(left.file);
    notice.append(": its original is kept whole in ").append(left.copy);
    notice.append(". Move it back over the file to have the original again.\n");
  }
  return notice;
}
