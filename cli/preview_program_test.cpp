// Runs the real vornalt-cli with -p/--preview on real folders: the exact patch
// on small cases, its structure on large ones, git apply and patch turning a
// copy of the tree into what the real job makes, the same bytes with any
// number of jobs, where the report goes, binary files and colour.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_run_test_support.h"
#include "common/types.h"
#include "engine/replace_reference_test_support.h"

namespace {

using namespace std::string_literals;

// --- Outside programs: git apply and patch -------------------------------------

struct ToolRun {
  int exitCode;        // -1 when the tool did not exit normally
  std::string output;  // stdout and stderr together
};

// Runs a tool found on PATH inside folder, with no input. Git is kept from
// any repository above the folder (it would take paths relative to that
// repository's root) and from the user's and system's settings (apply and
// whitespace settings would change what it does).
ToolRun RunTool(const std::vector<std::string>& args, const fs::path& folder) {
  // The tool's output goes to a file in its own temporary folder and is read back after the tool
  // exits; stdout and stderr share one descriptor, so their lines stay in the order written.
  TempDir capture;
  const fs::path outPath = capture.root / "out";
  // With the folder's parent as ceiling, git does not search above folder for a repository;
  // LC_ALL=C keeps the tools' messages in the untranslated wording that AppliedLoosely looks for.
  std::vector<std::string> environment{"GIT_CEILING_DIRECTORIES=" + folder.parent_path().string(),
                                       "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null",
                                       "LC_ALL=C"};
  // The rest of the environment is passed on, minus every GIT_ variable and LC_ALL, so nothing
  // inherited overrides the settings above.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (!text.starts_with("GIT_") && !text.starts_with("LC_ALL=")) environment.push_back(text);
  }
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  // execvpe takes char* const[], hence the casts; the strings stay alive until the exec.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // In the child, only open, chdir, dup2, the exec and _exit run.
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 126 means the child could not set itself up and 127 that the tool could not be started; both
    // come back as the exit code.
    if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A tool killed by a signal gives -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(outPath)};
}

// -v so that a hunk applied at another line than its header says shows.
ToolRun GitApply(const fs::path& tree, const fs::path& patch) {
  // --whitespace=nowarn keeps whitespace warnings about the patch's lines out of the output that
  // AppliedLoosely reads.
  return RunTool({"git", "apply", "-v", "--whitespace=nowarn", patch.string()}, tree);
}

// No fuzz and no backups: every hunk must apply where it says, as it is.
ToolRun Patch(const fs::path& tree, const fs::path& patch) {
  // -p1 strips the a/ and b/ prefixes; --batch keeps patch from asking questions.
  return RunTool(
      {"patch", "-p1", "--fuzz=0", "--no-backup-if-mismatch", "--batch", "-i", patch.string()},
      tree);
}

// What an applying tool prints when a hunk did not fit where its header says.
bool AppliedLoosely(const std::string& toolOutput) {
  // "offset" and "fuzz" come from a hunk placed elsewhere or with less context than its header
  // says; "FAILED" and "rej" come from a hunk that did not apply.
  for (const char* sign : {"offset", "fuzz", "Context reduced", "FAILED", "rej"}) {
    if (toolOutput.find(sign) != std::string::npos) return true;
  }
  return false;
}

// --- Reading a patch -------------------------------------------------------------

enum class Role : uint8_t { FileHeader, HunkHeader, Context, Removed, Added, NoNewline, Binary };

// One line of a parsed patch with its role; ColourProblem checks each line's colour against that
// role.
struct PatchLine {
  Role role;
  std::string text;  // without its '\n'
};

// Cuts at each '\n', and a final '\n' adds no empty line: "a\n\nb" gives "a", "", "b", and ""
// gives no line at all.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// Lines of context around a change; two changes share a hunk when at most 2 * kContext unchanged
// lines lie between them.
constexpr int kContext = 3;

// "Binary file a/NAME would change (N replacements)", the name perhaps quoted.
bool IsBinaryLine(const std::string& line) {
  // rfind takes the last " would change (", so a name that holds that text still parses.
  const size_t at = line.rfind(" would change (");
  if (!line.starts_with("Binary file a/") && !line.starts_with("Binary file \"a/")) return false;
  if (at == std::string::npos || !line.ends_with(" replacements)")) return false;
  // 15 is the length of " would change (" and 14 that of " replacements)", so "Binary file a/x
  // would change (3 replacements)" gives "3"; the count must be non-empty and all digits.
  const std::string count = line.substr(at + 15, line.size() - at - 15 - 14);
  return !count.empty() && count.find_first_not_of("0123456789") == std::string::npos;
}

// Counts start at 1 because a count left out of a header means 1; countOfOneShown records a ",1"
// written out, which ParsePatch rejects.
struct HunkHeader {
  long oldStart = 0;
  long oldCount = 1;
  long newStart = 0;
  long newCount = 1;
  bool countOfOneShown = false;
};

// "@@ -l[,c] +l[,c] @@" and nothing more; a count left out is 1.
bool ReadHunkHeader(const std::string& line, HunkHeader& h) {
  // h is reset first so nothing from an earlier header survives a failed or partial read.
  h = {};
  size_t at = 0;
  auto literal = [&](const char* text) {
    const std::string_view expected(text);
    if (line.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    return true;
  };
  // number needs at least one digit; "@@ -7,4 +7,4 @@" reads oldStart 7 and oldCount 4.
  auto number = [&](long& value) {
    const size_t from = at;
    value = 0;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
      value = value * 10 + (line[at++] - '0');
    }
    return at > from;
  };
  auto side = [&](const char* sign, long& start, long& count) {
    if (!literal(sign) || !number(start)) return false;
    // Without a comma the count keeps its default of 1.
    if (at < line.size() && line[at] == ',') {
      ++at;
      if (!number(count)) return false;
      if (count == 1) h.countOfOneShown = true;
    }
    return true;
  };
  // Any text after the closing " @@" fails the read.
  return side("@@ -", h.oldStart, h.oldCount) && side(" +", h.newStart, h.newCount) &&
         literal(" @@") && at == line.size();
}
// The marker line that follows a body line lacking its '\n'.
const std::string kNoNewline = "\\ No newline at end of file";

// Splits a preview into lines with what each one is, and checks on the way what
// an applying tool relies on and what a reader expects: headers in order, hunk
// counts that match their bodies, counts of 1 left out, 3 lines of context
// (fewer only at the file's start), hunks merged when 6 or fewer unchanged lines
// lie between their changes, new-side line numbers that follow from the old.
// problem gets the first fault, or stays empty.
std::vector<PatchLine> ParsePatch(const std::string& patch, std::string& problem) {
  std::vector<PatchLine> parsed;
  // Noted but not fatal: the parse goes on, and since fail keeps only the first problem, this one
  // stays.
  if (!patch.empty() && patch.back() != '\n') problem = "the last line has no line break";
  const std::vector<std::string> lines = SplitLines(patch);
  size_t i = 0;
  // fail records the 1-based number of line i only when no problem is set yet, and returns what
  // was parsed so far.
  auto fail = [&](const std::string& what) {
    if (problem.empty()) problem = "line " + std::to_string(i + 1) + ": " + what;
    return parsed;
  };
  // A --- or +++ name holding a space ends with a tab; the tab is dropped before the names are
  // compared.
  auto trimTab = [](std::string name) {
    if (name.ends_with('\t')) name.pop_back();
    return name;
  };
  while (i < lines.size()) {
    // A binary file's line stands alone, with no header and no hunks.
    if (IsBinaryLine(lines[i])) {
      parsed.push_back({Role::Binary, lines[i++]});
      continue;
    }
    if (!lines[i].starts_with("diff --git ")) return fail("expected a file's header: " + lines[i]);
    // All three header lines must exist, hence i + 2 must still be inside lines.
    if (i + 2 >= lines.size() || !lines[i + 1].starts_with("--- ") ||
        !lines[i + 2].starts_with("+++ ")) {
      return fail("expected --- and +++ after diff --git");
    }
    const std::string oldName = trimTab(lines[i + 1].substr(4));
    const std::string newName = trimTab(lines[i + 2].substr(4));
    // The names read from --- and +++ must rebuild the diff --git line exactly.
    if (lines[i] != "diff --git " + oldName + " " + newName) {
      return fail("diff --git names differ from those of --- and +++");
    }
    // A quoted old name "\"a/x\"" needs the new name "\"b/x\""; a plain a/x needs b/x.
    const bool quoted = oldName.starts_with('"');
    if (!oldName.starts_with(quoted ? "\"a/" : "a/") ||
        newName != (quoted ? "\"b/" : "b/") + oldName.substr(quoted ? 3 : 2)) {
      return fail("names are not a/NAME and b/NAME: " + oldName + " " + newName);
    }
    for (int h = 0; h < 3; ++h) parsed.push_back({Role::FileHeader, lines[i++]});

    long delta = 0;              // new-side lines gained by the file's earlier hunks
    long previousChangeEnd = 0;  // old-side line after the previous hunk's last change
    bool anyHunk = false;
    HunkHeader h;
    // Hunks follow while the next line reads as a hunk header; any other line ends the file, and
    // the outer loop then demands a file header or a binary line.
    while (i < lines.size() && ReadHunkHeader(lines[i], h)) {
      const long oldStart = h.oldStart;
      const long oldCount = h.oldCount;
      const long newStart = h.newStart;
      const long newCount = h.newCount;
      if (h.countOfOneShown) return fail("a count of 1 is written out: " + lines[i]);
      // An empty side names the line before it.
      const long oldFirst = oldCount == 0 ? oldStart + 1 : oldStart;
      // "@@ -1 +0,0 @@" gives newFirst 1 and oldFirst 1, so a file deleted whole still checks as
      // following.
      const long newFirst = newCount == 0 ? newStart + 1 : newStart;
      if (newFirst != oldFirst + delta) return fail("new start does not follow: " + lines[i]);
      // delta grows only after the check, so the check uses the earlier hunks alone.
      delta += newCount - oldCount;
      parsed.push_back({Role::HunkHeader, lines[i++]});

      long oldLeft = oldCount;
      long newLeft = newCount;
      // oldLine is the old-side number of the next body line.
      long oldLine = oldFirst;
      long leading = 0;
      long run = 0;  // unchanged lines since the last change
      bool changed = false;
      long firstChange = 0;
      // The loop also takes a no-newline marker right after the last counted line; the marker
      // counts for neither side.
      while (oldLeft > 0 || newLeft > 0 || (i < lines.size() && lines[i] == kNoNewline)) {
        if (i >= lines.size()) return fail("hunk cut short");
        const std::string& body = lines[i];
        if (body == kNoNewline) {
          // A marker must follow a body line, never a hunk header or another marker.
          if (parsed.back().role == Role::NoNewline || parsed.back().role == Role::HunkHeader) {
            return fail("misplaced no-newline marker");
          }
          parsed.push_back({Role::NoNewline, lines[i++]});
          continue;
        }
        // An empty context line is written as a single space, so a bare empty line is a fault.
        if (body.empty()) return fail("empty line inside a hunk");
        if (body[0] == ' ') {
          --oldLeft;
          --newLeft;
          ++oldLine;
          // Context before the first change counts as leading; after a change it adds to run,
          // which each later change resets.
          if (changed)
            ++run;
          else
            ++leading;
          parsed.push_back({Role::Context, body});
        } else if (body[0] == '-' || body[0] == '+') {
          // firstChange is the old-side line of the hunk's first change; for a '+' line that is
          // the line it goes before.
          if (!changed) firstChange = oldLine;
          // More than 6 unchanged lines between two changes means the hunk should have been two.
          if (run > 2 * kContext) return fail("more than 6 unchanged lines inside a hunk");
          changed = true;
          run = 0;
          if (body[0] == '-') {
            --oldLeft;
            ++oldLine;
          } else {
            --newLeft;
          }
          parsed.push_back({body[0] == '-' ? Role::Removed : Role::Added, body});
        } else {
          return fail("not a hunk line: " + body);
        }
        if (oldLeft < 0 || newLeft < 0) return fail("more lines than the hunk header counts");
        ++i;
      }
      if (!changed) return fail("a hunk without a change");
      // Once the body ends, run holds the trailing context.
      if (leading > kContext || run > kContext) return fail("more than 3 lines of context");
      // Fewer than 3 leading lines are allowed only for a hunk that starts at the file's first
      // line.
      if (leading < kContext && oldFirst != 1) return fail("fewer than 3 lines of leading context");
      if (anyHunk && firstChange - previousChangeEnd <= 2 * kContext) {
        return fail("hunks 6 or fewer lines apart are not merged");
      }
      previousChangeEnd = oldLine - run;
      anyHunk = true;
    }
    // Each file header needs at least one hunk.
    if (!anyHunk) return fail("a file without a hunk");
  }
  return parsed;
}

// Empty for a well-formed patch; an empty patch has no lines and passes.
std::string PatchProblem(const std::string& patch) {
  std::string problem;
  ParsePatch(patch, problem);
  return problem;
}

// The patch cut into its files' parts, each a file's header with its hunks or a
// binary file's line: parts' order is the walk's, which the platform decides.
std::multiset<std::string> FileParts(const std::string& patch) {
  std::multiset<std::string> parts;
  std::string part;
  for (const std::string& line : SplitLines(patch)) {
    // A new part starts at each file header or binary line; every line gets its '\n' back.
    if ((line.starts_with("diff --git ") || line.starts_with("Binary file ")) && !part.empty()) {
      parts.insert(part);
      part.clear();
    }
    part += line + "\n";
  }
  if (!part.empty()) parts.insert(part);
  return parts;
}

// Drops every SGR sequence: ESC [ digits and semicolons m.
std::string Uncoloured(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // An ESC [ run that does not end in 'm' is kept byte for byte.
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = i + 2;
      while (end < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == ';')) {
        ++end;
      }
      if (end < text.size() && text[end] == 'm') {
        // i lands on the 'm' and the loop's ++i steps past it.
        i = end;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

// Each line of a coloured preview must be its plain line with the colour of
// its role; a trailing CR or tab may stand after the colour's end.
std::string ColourProblem(const std::string& coloured) {
  std::string problem;
  // Roles come from parsing the plain text; line i of each is then paired, which works because
  // colour codes add no line breaks.
  const std::vector<PatchLine> parsed = ParsePatch(Uncoloured(coloured), problem);
  if (!problem.empty()) return "uncoloured: " + problem;
  const std::vector<std::string> lines = SplitLines(coloured);
  if (lines.size() != parsed.size()) return "line count differs";
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = parsed[i].text;
    std::string start;
    switch (parsed[i].role) {
      case Role::FileHeader:
        start = "\x1b[1m";
        break;
      case Role::HunkHeader:
        start = "\x1b[36m";
        break;
      case Role::Removed:
        start = "\x1b[31m";
        break;
      case Role::Added:
        start = "\x1b[32m";
        break;
      case Role::Context:
        // A context line must equal its plain text, with no colour at all.
        if (lines[i] != text) return "line " + std::to_string(i + 1) + ": context coloured";
        continue;
      case Role::NoNewline:
      case Role::Binary:
        continue;  // any colour, or none
    }
    // accepted wraps the whole line, sign included; split leaves a trailing CR or tab outside the
    // colour, so "-Needle\r" may come as ESC[31m-Needle ESC[m followed by the CR.
    std::string accepted = start + text + "\x1b[m";
    std::string split = accepted;
    if (!text.empty() && (text.back() == '\r' || text.back() == '\t')) {
      split = start + text.substr(0, text.size() - 1) + "\x1b[m" + text.back();
    }
    if (lines[i] != accepted && lines[i] != split) {
      return "line " + std::to_string(i + 1) + " coloured wrongly: " + lines[i];
    }
  }
  return "";
}

// Keeps only the bytes, so trees compare by content alone.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const auto& [name, state] : Snapshot(root)) contents[name] = state.bytes;
  return contents;
}

// Names of the files whose bytes differ between two trees, or that only one has.
std::string Differences(const fs::path& one, const fs::path& other) {
  const auto a = Contents(one);
  const auto b = Contents(other);
  std::string names;
  for (const auto& [name, bytes] : a) {
    // Names come out quoted and space-separated; an empty result means both trees hold the same
    // files with the same bytes.
    if (!b.contains(name) || b.at(name) != bytes) names += "'" + name + "' ";
  }
  for (const auto& [name, bytes] : b) {
    if (!a.contains(name)) names += "'" + name + "' ";
  }
  return names;
}

// Appends more to a copy of args: With({"-p"}, {"x"}) gives "-p", "x".
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The three header lines for a name written without quotes.
std::string Header(const std::string& name) {
  return "diff --git a/" + name + " b/" + name + "\n--- a/" + name + "\n+++ b/" + name + "\n";
}

// A name as git writes it between quotes: C escapes, other control bytes in octal.
std::string QuotedHeader(const std::string& name) {
  return "diff --git \"a/" + name + "\" \"b/" + name + "\"\n--- \"a/" + name + "\"\n+++ \"b/" +
         name + "\"\n";
}

// --- The checker itself ------------------------------------------------------------

// The checks must catch what they look for, or a passing test would say nothing.
TEST(PatchChecker, CatchesEachFault) {
  const std::string header = Header("f.txt");
  const std::pair<const char*, std::string> faults[] = {
      {"count of 1 written out", header + "@@ -1,1 +1 @@\n-a\n+b\n"},
      {"body longer than its counts", header + "@@ -1 +1 @@\n-a\n+b\n+c\n"},
      {"body shorter than its counts", header + "@@ -1,2 +1,2 @@\n-a\n+b\n"},
      {"too little leading context", header + "@@ -5,3 +5,3 @@\n 4\n-a\n+b\n 6\n"},
      {"too much trailing context", header + "@@ -1,5 +1,5 @@\n-a\n+b\n 2\n 3\n 4\n 5\n"},
      {"hunks that should be one",
       header + "@@ -1,4 +1,4 @@\n-a\n+b\n 2\n 3\n 4\n@@ -5,4 +5,4 @@\n 5\n 6\n 7\n-c\n+d\n"},
      {"new start off", header + "@@ -1 +2 @@\n-a\n+b\n"},
      {"no --- line", "diff --git a/f.txt b/f.txt\n+++ b/f.txt\n@@ -1 +1 @@\n-a\n+b\n"},
      {"names differ",
       "diff --git a/f.txt b/g.txt\n--- a/f.txt\n+++ b/g.txt\n@@ -1 +1 @@\n-a\n+b\n"},
      {"no final line break", header + "@@ -1 +1 @@\n-a\n+b"},
      {"a hunk without a change", header + "@@ -1 +1 @@\n a\n"},
      {"junk after a hunk", header + "@@ -1 +1 @@\n-a\n+b\nhello\n"},
  };
  // Each fault must give some problem.
  for (const auto& [what, patch] : faults) EXPECT_NE(PatchProblem(patch), "") << what;
  EXPECT_EQ(PatchProblem(header + "@@ -1,4 +1,4 @@\n-a\n+b\n 2\n 3\n 4\n" +
                         "@@ -6,4 +6,4 @@\n 6\n 7\n 8\n-c\n+d\n"),
            "");
  // Builds a coloured one-line change with chosen colours for its removed and added lines and a
  // chosen context line.
  auto coloured = [](const std::string& minus, const std::string& plus,
                     const std::string& context) {
    return "\x1b[1mdiff --git a/f.txt b/f.txt\x1b[m\n\x1b[1m--- a/f.txt\x1b[m\n"
           "\x1b[1m+++ b/f.txt\x1b[m\n\x1b[36m@@ -1,2 +1,2 @@\x1b[m\n" +
           minus + "-a\x1b[m\n" + plus + "+b\x1b[m\n" + context + "\n";
  };
  EXPECT_EQ(ColourProblem(coloured("\x1b[31m", "\x1b[32m", " c")), "");
  // Swapped red and green must fail, and so must a coloured context line.
  EXPECT_NE(ColourProblem(coloured("\x1b[32m", "\x1b[31m", " c")), "");
  EXPECT_NE(ColourProblem(coloured("\x1b[31m", "\x1b[32m", "\x1b[31m c\x1b[m")), "");
}

// --- The exact patch on small cases -------------------------------------------------

struct FormatCase {
  // Names the case in failure output through PrintTo.
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::vector<std::string> args;                           // before PATH
  std::string patch;
};

// Each case pins the exact patch for one shape of change: hunk merging, missing final line breaks,
// line breaks added or taken away, CR LF, name quoting, a binary line and a run with nothing to
// change.
const FormatCase kFormatCases[] = {
    {"three lines of context on each side",
     {{"f.txt", "1\n2\n3\n4\nNeedle\n6\n7\n8\n9\n10\n"}},
     {"Needle", "Pin"},
     Header("f.txt") + "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-Needle\n+Pin\n 6\n 7\n 8\n"},
    {"first and last line, eight lines apart",
     {{"f.txt", "Needle\n2\n3\n4\n5\n6\n7\n8\n9\nNeedle\n"}},
     {"Needle", "Pin"},
     Header("f.txt") + "@@ -1,4 +1,4 @@\n-Needle\n+Pin\n 2\n 3\n 4\n" +
         "@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-Needle\n+Pin\n"},
    {"six unchanged lines between: one hunk",
     {{"f.txt", "Needle\n2\n3\n4\n5\n6\n7\nNeedle\n"}},
     {"Needle", "Pin"},
     Header("f.txt") + "@@ -1,8 +1,8 @@\n-Needle\n+Pin\n 2\n 3\n 4\n 5\n 6\n 7\n-Needle\n+Pin\n"},
    {"seven unchanged lines between: two hunks",
     {{"f.txt", "Needle\n2\n3\n4\n5\n6\n7\n8\nNeedle\n"}},
     {"Needle", "Pin"},
     Header("f.txt") + "@@ -1,4 +1,4 @@\n-Needle\n+Pin\n 2\n 3\n 4\n" +
         "@@ -6,4 +6,4 @@\n 6\n 7\n 8\n-Needle\n+Pin\n"},
    {"one-line file: counts left out",
     {{"f.txt", "Needle\n"}},
     {"Needle", "Pin"},
     Header("f.txt") + "@@ -1 +1 @@\n-Needle\n+Pin\n"},
    {"no final line break on either side",
     {{"f.txt", "a\nb\nlast Needle"}},
     {"Needle", "Pin"},
     Header("f.txt") + "@@ -1,3 +1,3 @@\n a\n b\n-last Needle\n" + kNoNewline + "\n+last Pin\n" +
         kNoNewline + "\n"},
    {"the replacement adds the final line break",
     {{"f.txt", "a\nNeedle"}},
     {"-e", "Needle", "Pin\\n"},
     Header("f.txt") + "@@ -1,2 +1,2 @@\n a\n-Needle\n" + kNoNewline + "\n+Pin\n"},
    {"the replacement takes the final line break away",
     {{"f.txt", "a\nNeedle\n"}},
     {"-e", "e\\n", "E"},
     Header("f.txt") + "@@ -1,2 +1,2 @@\n a\n-Needle\n+NeedlE\n" + kNoNewline + "\n"},
    {"the whole file goes",
     {{"f.txt", "Needle\n"}},
     {"-e", "Needle\\n", ""},
     Header("f.txt") + "@@ -1 +0,0 @@\n-Needle\n"},
    {"CR LF lines keep their CR",
     {{"f.txt", "a\r\nNeedle\r\nb\r\n"}},
     {"Needle", "Pin"},
     Header("f.txt") + "@@ -1,3 +1,3 @@\n a\r\n-Needle\r\n+Pin\r\n b\r\n"},
    {"a block over two lines",
     {{"f.txt", "x\nNeedle\nnext\ny\n"}},
     {"-e", "Needle\\nnext", "joined"},
     Header("f.txt") + "@@ -1,4 +1,3 @@\n x\n-Needle\n-next\n+joined\n y\n"},
    {"the replacement holds the find text",
     {{"f.txt", "Needle\n"}},
     {"Needle", "Needle Needle"},
     Header("f.txt") + "@@ -1 +1 @@\n-Needle\n+Needle Needle\n"},
    {"an empty line as context",
     {{"f.txt", "\nNeedle\n\n"}},
     {"Needle", "Pin"},
     Header("f.txt") + "@@ -1,3 +1,3 @@\n \n-Needle\n+Pin\n \n"},
    {"a file in a subfolder",
     {{"sub/deep/f.txt", "Needle\n"}, {"other.txt", "none\n"}},
     {"-r", "Needle", "Pin"},
     Header("sub/deep/f.txt") + "@@ -1 +1 @@\n-Needle\n+Pin\n"},
    {"a tab in the name: quoted as git quotes it",
     {{"tab\there.txt", "Needle\n"}},
     {"Needle", "Pin"},
     QuotedHeader("tab\\there.txt") + "@@ -1 +1 @@\n-Needle\n+Pin\n"},
    {"a line break in the name",
     {{"two\nlines.txt", "Needle\n"}},
     {"Needle", "Pin"},
     QuotedHeader("two\\nlines.txt") + "@@ -1 +1 @@\n-Needle\n+Pin\n"},
    {"an escape byte in the name, in octal",
     {{"esc\x1b[31m.txt", "Needle\n"}},
     {"Needle", "Pin"},
     QuotedHeader("esc\\033[31m.txt") + "@@ -1 +1 @@\n-Needle\n+Pin\n"},
    {"a quote and a backslash in a quoted name",
     {{"q\"\x01\\.txt", "Needle\n"}},
     {"Needle", "Pin"},
     QuotedHeader("q\\\"\\001\\\\.txt") + "@@ -1 +1 @@\n-Needle\n+Pin\n"},
    // GNU patch reads a name up to the first blank unless a tab ends it.
    {"a space in the name: a tab ends the --- and +++ names, as git writes them",
     {{"with space.txt", "Needle\n"}},
     {"Needle", "Pin"},
     "diff --git a/with space.txt b/with space.txt\n--- a/with space.txt\t\n"
     "+++ b/with space.txt\t\n@@ -1 +1 @@\n-Needle\n+Pin\n"},
    {"a binary file's quoted name",
     {{"bin\tary.dat", "Needle\0"s}},
     {"--binary", "Needle", "Pin"},
     "Binary file \"a/bin\\tary.dat\" would change (1 replacements)\n"},
    {"case ignored, other files untouched",
     {{"f.txt", "NEEDLE\n"}, {"g.txt", "no\n"}},
     {"-i", "needle", "Pin"},
     Header("f.txt") + "@@ -1 +1 @@\n-NEEDLE\n+Pin\n"},
    {"nothing to change prints nothing", {{"f.txt", "no\n"}, {"g.txt", ""}}, {"x", "y"}, ""},
};

// Lets gtest show a case by its what text instead of its bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.what;
}

class FormatTable : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, PrintsExactlyThisPatchAndWritesNothing) {
  const FormatCase& c = GetParam();
  TempDir tree;
  for (const auto& [name, bytes] : c.files) WriteBytes(tree.root / name, bytes);
  AgeFiles(tree.root);
  const auto before = Snapshot(tree.root);
  // Each case runs with both spellings of the option, on the same unchanged tree.
  for (const char* option : {"-p", "--preview"}) {
    // Options first, then the case's args, then PATH.
    const CliRun run = RunCli(With({option}, With(c.args, {tree.root.string()})));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.patch) << option;
    // The exact patch must also pass the structure checker.
    EXPECT_EQ(PatchProblem(run.out), "");
    EXPECT_EQ(Snapshot(tree.root), before) << "a preview writes nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatTable, testing::ValuesIn(kFormatCases));

// --- Round trip: the patch applied makes what the job makes ------------------------

std::string Numbered(int count, const std::string& lineEnd, const std::set<int>& withNeedle) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    text += "line " + std::to_string(n) + (withNeedle.contains(n) ? " Needle here" : "") + lineEnd;
  }
  return text;
}

// Every shape of change at once: CR LF, LF, mixed and bare CR line ends; no
// final line break; occurrences on the first and last line, some close
// enough for their hunks to merge (up to 6 lines between) and some not (7 and
// more); files in subfolders; names that git quotes; files left alone.
void MakeRoundTripTree(const fs::path& root) {
  // Between 1 and 6 lie 4 lines and between 6 and 12 five, so those merge; 12, 30 and 40 lie more
  // than 6 apart; 40 and 47 have exactly 6 between and merge; 47 to 55 has 7; 55 and 56 touch, and
  // 56 is the last line.
  const std::set<int> needles{1, 6, 12, 30, 40, 47, 55, 56};
  WriteBytes(root / "lf.txt", Numbered(56, "\n", needles));
  WriteBytes(root / "crlf.txt", Numbered(56, "\r\n", needles));
  WriteBytes(root / "nonl.txt", "first\nsecond Needle\nthird\nlast Needle");
  WriteBytes(root / "only.txt", "Needle");
  // multi.txt ends in "next" with no line break, so the block "Needle\nnext" also matches at its
  // end.
  WriteBytes(root / "multi.txt", "Needle\nnext\nNeedle\nnext\nNeedle\nnope\nNeedle\nnext");
  WriteBytes(root / "mixed.txt", "a\r\nNeedle\nb\r\nNeedle\r\n");
  WriteBytes(root / "bare-cr.txt", "one\rNeedle\rtwo\nNeedle\r");
  WriteBytes(root / "none.txt", "nothing here\n");
  WriteBytes(root / "empty.txt", "");
  WriteBytes(root / "a.md", "Needle\nnext\n");
  WriteBytes(root / ".hidden" / "h.txt", "Needle\n");
  WriteBytes(root / "sub" / "deeper" / "in.txt", "a\nb\nNeedle\nnext\nc\n");
  WriteBytes(root / "sub" / "both.txt", "Needle\nNeedle\n");
  // Names with a tab, a space, a control byte, an escape byte, a line break, a quote, a backslash
  // and UTF-8 bytes, each written into the headers by its own quoting rule.
  for (const std::string name :
       {"tab\there.txt", "with space.txt", "ctl\x01name.txt", "esc\x1b[31m.txt", "two\nlines.txt",
        "q\"uote.txt", "back\\slash.txt", "r\xC3\xA9sum\xC3\xA9.txt"}) {
    WriteBytes(root / "names" / name, "x Needle y\nNeedle\n");
  }
}

struct RoundTripCase {
  const char* what;
  std::vector<std::string> args;  // before PATH; "@F" and "@R" are the block files
};

// Each job must round trip, from plain replacements to CR LF to LF and back, a mask, the top
// folder with one job, and FIND and REPLACE read from files.
const RoundTripCase kRoundTripCases[] = {
    {"plain", {"-r", "Needle", "Pin"}},
    {"empty replacement", {"-r", "Needle", ""}},
    {"replacement holds the find text", {"-r", "Needle", "Needle and Needle"}},
    {"block over two lines", {"-r", "-e", "Needle\\nnext", "joined"}},
    {"replacement adds line breaks", {"-r", "-e", "-i", "needle", "Pin\\r\\nPin"}},
    {"CR LF to LF", {"-r", "-e", "\\r\\n", "\\n"}},
    {"LF to CR LF", {"-r", "-e", "\\n", "\\r\\n"}},
    {"line breaks taken away", {"-r", "-e", "e\\n", "E"}},
    {"mask", {"-r", "-m", "*.md", "Needle", "Pin"}},
    {"top folder only, one job", {"-j", "1", "Needle", "Pin"}},
    {"block files", {"-r", "-j", "3", "--find-file", "@F", "--replace-file", "@R"}},
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
  *out << c.what;
}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// The tree is made once and copied twice: the real job runs on job, and the preview's patch is
// applied by git to git and by patch to patch, and both must end up byte for byte like job.
TEST_P(RoundTrip, GitApplyAndPatchMakeWhatTheJobMakes) {
  const RoundTripCase& c = GetParam();
  TempDir work;
  const fs::path job = work.root / "job";
  const fs::path gitTree = work.root / "git";
  const fs::path patchTree = work.root / "patch";
  MakeRoundTripTree(job);
  fs::copy(job, gitTree, fs::copy_options::recursive);
  fs::copy(job, patchTree, fs::copy_options::recursive);
  WriteBytes(work.root / "blocks" / "find", "Needle\n");
  WriteBytes(work.root / "blocks" / "replace", "Pin\r\n");
  std::vector<std::string> args;
  // @F and @R become the paths of the block files written above.
  for (const std::string& arg : c.args) {
    args.push_back(arg == "@F"   ? (work.root / "blocks" / "find").string()
                   : arg == "@R" ? (work.root / "blocks" / "replace").string()
                                 : arg);
  }
  AgeFiles(gitTree);
  // Only gitTree is previewed, so only it is snapshot.
  const auto before = Snapshot(gitTree);

  const CliRun real = RunCli(With(args, {job.string()}));
  // Without the real job's result there is nothing to compare the applied trees with.
  ASSERT_EQ(real.exitCode, 0) << real.err;
  const CliRun preview = RunCli(With({"-p"}, With(args, {gitTree.string()})));
  EXPECT_EQ(preview.exitCode, 0) << preview.err;
  // The preview's stderr carries the same report that the real run prints on stdout.
  EXPECT_EQ(preview.err, real.out) << "the report goes to stderr";
  EXPECT_EQ(Snapshot(gitTree), before) << "a preview writes nothing";
  // Every case changes something, so an empty patch would leave the apply steps proving nothing.
  ASSERT_NE(preview.out, "");
  EXPECT_EQ(PatchProblem(preview.out), "");
  // Names holding an escape byte must come out quoted in octal, so no ESC may appear anywhere.
  EXPECT_EQ(preview.out.find('\x1b'), std::string::npos) << "no colour, no raw escape in names";

  // Stripped of colour, the --color=always preview must equal the plain one.
  const CliRun coloured = RunCli(With({"-p", "--color=always"}, With(args, {gitTree.string()})));
  EXPECT_EQ(Uncoloured(coloured.out), preview.out);
  EXPECT_EQ(ColourProblem(coloured.out), "");

  const fs::path diff = work.root / "preview.diff";
  WriteBytes(diff, preview.out);
  const ToolRun git = GitApply(gitTree, diff);
  EXPECT_EQ(git.exitCode, 0) << git.output;
  // An exit of 0 is not enough: a hunk placed at an offset still succeeds.
  EXPECT_FALSE(AppliedLoosely(git.output)) << git.output;
  EXPECT_EQ(Differences(gitTree, job), "") << "after git apply";

  // patchTree is still the untouched copy, since nothing ran on it before.
  const ToolRun patch = Patch(patchTree, diff);
  EXPECT_EQ(patch.exitCode, 0) << patch.output;
  EXPECT_FALSE(AppliedLoosely(patch.output)) << patch.output;
  EXPECT_EQ(Differences(patchTree, job), "") << "after patch -p1";
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip, testing::ValuesIn(kRoundTripCases));

// --- A generated tree: jobs, order, binary files --------------------------------

constexpr const char* kNeedle = "Needle";

// A deterministic tree of a few hundred small files in nested folders, with
// the needle in both cases, CR LF and LF lines, lines far apart and close, and
// some files holding a NUL byte before or after an occurrence.
void MakeTree(const fs::path& root) {
  // A fixed seed and this linear congruential step make the same tree on every run; next(range)
  // takes the bits above the lowest 8, modulo range.
  uint32_t seed = 4242;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  // "Need" followed by "le\t" forms "Needle" across two pieces.
  const std::string words[] = {"alpha ",   "beta\n", "gamma\r\n", "Needle", "needle",
                               "\n\n\n\n", "Need",   "le\t",      "x"};
  for (int i = 0; i < 320; ++i) {
    fs::path folder = root;
    // 0 to 3 folder levels, each named d0, d1 or d2.
    for (uint32_t depth = next(4); depth > 0; --depth) folder /= "d" + std::to_string(next(3));
    std::string content;
    // 0 to 119 pieces, so some files are empty.
    const uint32_t pieces = next(120);
    for (uint32_t p = 0; p < pieces; ++p) content += words[next(9)];
    // Files 0, 23, 46 and so on up to 299, fourteen in all, get a NUL in their middle.
    if (i % 23 == 0) content.insert(content.size() / 2, 1, '\0');
    WriteBytes(folder / ("f" + std::to_string(i) + ".txt"), content);
  }
}

// The files named by a preview, in its order, as relative paths.
std::vector<std::string> NamesInPatch(const std::string& patch) {
  std::vector<std::string> names;
  for (const std::string& line : SplitLines(patch)) {
    if (line.starts_with("diff --git a/")) {
      // 13 is the length of "diff --git a/", and the name ends at " b/"; the generated names never
      // need quotes.
      names.push_back(line.substr(13, line.find(" b/") - 13));
    } else if (line.starts_with("Binary file a/")) {
      // 14 is the length of "Binary file a/".
      names.push_back(line.substr(14, line.find(" would change (") - 14));
    }
  }
  return names;
}

// The files named by -v, in its order, relative to root.
std::vector<std::string> NamesInReport(const std::string& report, const fs::path& root) {
  std::vector<std::string> names;
  const std::string prefix = root.string() + "/";
  for (const std::string& line : SplitLines(report)) {
    const size_t colon = line.rfind(": ");
    if (line.starts_with(prefix) && colon != std::string::npos) {
      // A -v line starts with the root and a slash; the name runs up to the last ": ".
      names.push_back(line.substr(prefix.size(), colon - prefix.size()));
    }
  }
  return names;
}

TEST(GeneratedTree, FourJobsPrintTheBytesOfOneInTheWalksOrder) {
  TempDir work;
  const fs::path jobTree = work.root / "job";
  const fs::path tree = work.root / "tree";
  MakeTree(tree);
  fs::copy(tree, jobTree, fs::copy_options::recursive);
  AgeFiles(tree);
  const auto before = Snapshot(tree);

  // "Pin\n" adds a line break at each occurrence, which shifts the new-side numbers of later
  // hunks.
  const std::vector<std::string> job = {"--binary", "-v", "-r", kNeedle, "Pin\n"};
  const CliRun one = RunCli(With({"-p", "-j", "1"}, With(job, {tree.string()})));
  const CliRun four = RunCli(With({"-p", "-j", "4"}, With(job, {tree.string()})));
  // The dry run with -v gives the names and the report that the preview must print on stderr.
  const CliRun dry = RunCli(With({"-n", "-j", "1"}, With(job, {tree.string()})));
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(four.exitCode, 0) << four.err;
  EXPECT_TRUE(one.out == four.out) << "-j 4 differs from -j 1";
  EXPECT_EQ(one.err, dry.out) << "-v lines and the report go to stderr";
  // The preview's files appear in the order -v names them.
  EXPECT_EQ(NamesInPatch(one.out), NamesInReport(dry.out, tree));
  EXPECT_EQ(PatchProblem(one.out), "");
  EXPECT_EQ(Snapshot(tree), before);

  // Files with a NUL are one line each, with the job's count (searched
  // whole); the others apply.
  uint32_t found = 0;
  uint32_t replacements = 0;
  uint32_t changed = 0;
  uint32_t binaries = 0;
  for (const auto& [name, state] : before) {
    uint32_t count = 0;
    // Each file of the tree counts as found; count is the occurrences ReferenceReplace finds in
    // the file's bytes.
    ReferenceReplace(state.bytes, kNeedle, "Pin\n", count, true);
    ++found;
    replacements += count;
    // changed counts the files with at least one occurrence.
    changed += count > 0;
    const std::string line =
        "\nBinary file a/" + name + " would change (" + std::to_string(count) + " replacements)\n";
    const bool binary = state.bytes.find('\0') != std::string::npos;
    if (binary && count > 0) {
      ++binaries;
      // The "\n" in front of both texts makes the line match only at the start of a line.
      EXPECT_NE(("\n" + one.out).find(line), std::string::npos) << name;
    }
    if (binary) {
      EXPECT_EQ(one.out.find("diff --git a/" + name + " "), std::string::npos)
          << name << " holds a NUL: no text diff";
    }
  }
  // The tree must hold more than 3 changed NUL files and more than 100 changed files in all for
  // the checks above to cover both kinds.
  EXPECT_GT(binaries, 3u);
  EXPECT_GT(changed, 100u);
  // The dry run's output ends with the report of these sums.
  EXPECT_EQ(dry.out.substr(dry.out.size() - Report(found, replacements, changed).size()),
            Report(found, replacements, changed));

  // The real job runs on the copy made before any preview.
  const CliRun real = RunCli({"--binary", "-r", kNeedle, "Pin\n", jobTree.string()});
  ASSERT_EQ(real.exitCode, 0) << real.err;
  const fs::path diff = work.root / "preview.diff";
  WriteBytes(diff, one.out);
  const ToolRun git = GitApply(tree, diff);
  EXPECT_EQ(git.exitCode, 0) << git.output;
  EXPECT_FALSE(AppliedLoosely(git.output)) << git.output;
  const auto applied = Contents(tree);
  const auto expected = Contents(jobTree);
  for (const auto& [name, state] : before) {
    const bool binary = state.bytes.find('\0') != std::string::npos;
    // A NUL file's binary line carries no content, so after git apply it must keep its old bytes;
    // every other file must equal the real job's.
    EXPECT_TRUE(applied.at(name) == (binary ? state.bytes : expected.at(name))) << name;
  }
}

// With --binary, searched whole: one line each, with the count past the NUL
// bytes. Without it, left alone: only the text file is in the patch.
TEST(Binary, AFileHoldingANulIsOneLineWithItsCount) {
  TempDir tree;
  // Two occurrences lie before the NUL and one after it, hence 3 with --binary.
  WriteBytes(tree.root / "early.dat", "Needle and Needle\0 Needle"s);
  WriteBytes(tree.root / "late.dat", "text Needle\nmore\n\0"s);
  WriteBytes(tree.root / "nul-first.dat", "\0 Needle\n"s);
  WriteBytes(tree.root / "text.txt", "Needle\n");
  AgeFiles(tree.root);
  const auto before = Snapshot(tree.root);
  const std::string textPart = Header("text.txt") + "@@ -1 +1 @@\n-Needle\n+Pin\n";
  const CliRun run = RunCli({"-p", "--binary", "Needle", "Pin", tree.root.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Four files found, six replacements (3 + 1 + 1 + 1), four changed.
  EXPECT_EQ(run.err, Report(4, 6, 4));
  const std::multiset<std::string> expected{
      "Binary file a/early.dat would change (3 replacements)\n",
      "Binary file a/late.dat would change (1 replacements)\n",
      "Binary file a/nul-first.dat would change (1 replacements)\n", textPart};
  EXPECT_EQ(FileParts(run.out), expected) << run.out;
  const CliRun alone = RunCli({"-p", "Needle", "Pin", tree.root.string()});
  EXPECT_EQ(alone.exitCode, 0) << alone.err;
  // Without --binary only text.txt is replaced, though all four files count as found.
  EXPECT_EQ(alone.err, Report(4, 1, 1) + BinaryLine(3));
  EXPECT_EQ(alone.out, textPart);
  EXPECT_EQ(Snapshot(tree.root), before);
}

// --- Streams and exit status ---------------------------------------------------------

void MakeSmallTree(const fs::path& root) {
  // a.txt holds two matches in the top folder; sub/b.txt is reached only with -r.
  WriteBytes(root / "a.txt", "hello world, hello\n");
  WriteBytes(root / "sub" / "b.txt", "hello\n");
}

TEST(Streams, TheReportGoesToStderrAndTheExitStatusIsTheDryRuns) {
  const std::vector<std::vector<std::string>> optionSets{
      {}, {"-q"}, {"-v"}, {"-r", "-v", "-j", "1"}, {"-r", "-q"}, {"-r", "-i", "-m", "*.txt"}};
  TempDir tree;
  MakeSmallTree(tree.root);
  AgeFiles(tree.root);
  const auto before = Snapshot(tree.root);
  for (const auto& options : optionSets) {
    const auto args = With(options, {"hello", "bye", tree.root.string()});
    const CliRun dry = RunCli(With({"-n"}, args));
    const CliRun preview = RunCli(With({"-p"}, args));
    const std::string what = testing::PrintToString(options);
    EXPECT_EQ(dry.exitCode, 0) << what;
    EXPECT_EQ(preview.exitCode, dry.exitCode) << what;
    EXPECT_EQ(preview.err, dry.out) << what;
    // a.txt's part comes first: no -v line or report precedes it on stdout.
    EXPECT_TRUE(preview.out.starts_with(Header("a.txt"))) << what << preview.out;
    EXPECT_EQ(PatchProblem(preview.out), "") << what;
    EXPECT_EQ(Snapshot(tree.root), before) << what;
  }
}

TEST(Streams, AFileLeftAloneGivesExitOneAndTheRestIsShown) {
  TempDir tree;
  // The test needs the over-long path made, so an empty result stops it here.
  ASSERT_NE(WriteDeepFile(tree.root, kLongPathChars + 1, "foo\n"), "");
  WriteBytes(tree.root / "near.txt", "foo\n");
  const CliRun dry = RunCli({"-n", "-r", "foo", "bar", tree.root.string()});
  const CliRun preview = RunCli({"-p", "-r", "foo", "bar", tree.root.string()});
  EXPECT_EQ(dry.exitCode, 1) << dry.err;
  EXPECT_EQ(preview.exitCode, 1) << preview.err;
  EXPECT_EQ(preview.out, Header("near.txt") + "@@ -1 +1 @@\n-foo\n+bar\n");
  // The long file is named with a message, and the report counts only near.txt.
  EXPECT_NE(preview.err.find("longer than"), std::string::npos) << preview.err;
  EXPECT_NE(preview.err.find(Report(1, 1, 1)), std::string::npos) << preview.err;
  EXPECT_EQ(ReadBytes(tree.root / "near.txt"), "foo\n");
}

TEST(Streams, AnUnreadableFolderGivesExitOne) {
  TempDir tree;
  WriteBytes(tree.root / "t" / "a.txt", "foo\n");
  WriteBytes(tree.root / "t" / "closed" / "b.txt", "foo\n");
  // t and a.txt are opened to all so another user can reach them; closed gets no permissions at
  // all.
  fs::permissions(tree.root / "t", fs::perms::all);
  fs::permissions(tree.root / "t" / "a.txt", fs::perms::all);
  fs::permissions(tree.root / "t" / "closed", fs::perms::none);
  CliSetting nobody;
  // The run uses user id 65534 instead of the test's own.
  nobody.user = 65534;
  const CliRun run = RunCli({"-p", "-r", "foo", "bar", (tree.root / "t").string()}, nobody);
  // Exit 126 here means the run as another user could not be made, so the test is skipped.
  if (run.exitCode == 126) GTEST_SKIP() << "cannot run as another user here";
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The readable file is still previewed, though its sibling folder could not be read.
  EXPECT_EQ(run.out, Header("a.txt") + "@@ -1 +1 @@\n-foo\n+bar\n");
  EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with(Report(1, 1, 1))) << run.err;
}

struct UsageCase {
  // Here "@" is read only at the start of an argument, with the rest appended to the root.
  std::vector<std::string> args;  // "@" is the tree's root
  std::string errContains;
};

// An empty errContains matches any message, so the "--color=" case needs only exit 2 and some
// stderr.
const UsageCase kUsageCases[] = {
    {{"-p", "--color=bogus", "hello", "bye", "@"}, "bogus"},
    {{"--preview", "--color=", "hello", "bye", "@"}, ""},
    {{"-p", "", "bye", "@"}, "no find text given (FIND)"},
    {{"-p", "hello", "bye", "@/missing"}, "no such folder"},
    {{"-p", "-q", "-v", "hello", "bye", "@"}, "exclude each other"},
};

TEST(Streams, BadUsageIsExitTwoAndPrintsNoPatch) {
  TempDir tree;
  MakeSmallTree(tree.root);
  AgeFiles(tree.root);
  const auto before = Snapshot(tree.root);
  for (const UsageCase& c : kUsageCases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      args.push_back(arg.starts_with("@") ? tree.root.string() + arg.substr(1) : arg);
    }
    const CliRun run = RunCli(args);
    const std::string what = testing::PrintToString(c.args);
    EXPECT_EQ(run.exitCode, 2) << what << run.err;
    // Bad usage prints no patch, not even a header.
    EXPECT_EQ(run.out, "") << what;
    EXPECT_NE(run.err, "") << what;
    EXPECT_NE(run.err.find(c.errContains), std::string::npos) << what << run.err;
    EXPECT_EQ(Snapshot(tree.root), before) << what;
  }
}

TEST(Help, NamesPreviewAndColor) {
  const CliRun run = RunCli({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  // Each option must be named somewhere in --help.
  for (const char* option : {"-p", "--preview", "--color"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

// --- Colour ---------------------------------------------------------------------------

// Runs the program with stdout on a terminal (raw, so that line ends come
// through as they are) and stderr thrown away; returns what the terminal got.
std::string RunOnTerminal(const std::vector<std::string>& args, int& exitCode) {
  termios raw{};
  // cfmakeraw turns off the terminal's output processing, so '\n' is not turned into "\r\n" and
  // line ends arrive as the program wrote them.
  cfmakeraw(&raw);
  int master = -1;
  int slave = -1;
  // -2 tells the caller no pseudo-terminal could be opened, and the caller then skips.
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
    exitCode = -2;
    return "";
  }
  // VORNALT_CLI is the program's path and also its argv[0].
  std::vector<char*> argv{const_cast<char*>(VORNALT_CLI)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    const int null = open("/dev/null", O_RDWR);
    // stdin and stderr go to /dev/null, so only stdout reaches the terminal and the report cannot
    // mix in.
    dup2(null, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // A colour-capable terminal, whatever the test runs under.
    setenv("TERM", "xterm", 1);
    // NO_COLOR left set in the test's environment could turn colour off, so it is removed.
    unsetenv("NO_COLOR");
    execv(VORNALT_CLI, argv.data());
    _exit(127);
  }
  // The parent closes its copy of the slave so that read sees the end once the child's side is
  // closed.
  close(slave);
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program's side is closed
    }
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(Colour, AlwaysColoursEachKindOfLine) {
  TempDir tree;
  // Context lines a and b stay plain; the file header is bold, the hunk header cyan, the removed
  // line red and the added line green.
  WriteBytes(tree.root / "f.txt", "a\nNeedle\nb\n");
  const CliRun run = RunCli({"-p", "--color=always", "Needle", "Pin", tree.root.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "\x1b[1mdiff --git a/f.txt b/f.txt\x1b[m\n"
            "\x1b[1m--- a/f.txt\x1b[m\n"
            "\x1b[1m+++ b/f.txt\x1b[m\n"
            "\x1b[36m@@ -1,3 +1,3 @@\x1b[m\n"
            " a\n"
            "\x1b[31m-Needle\x1b[m\n"
            "\x1b[32m+Pin\x1b[m\n"
            " b\n");
  EXPECT_EQ(run.err, Report(1, 1, 1)) << "the report is never coloured";
}

TEST(Colour, OnlyWhenAskedOrOnATerminal) {
  TempDir tree;
  // f.txt's CR LF lines and g.txt's missing final line break bring the split colour and the
  // no-newline marker into the coloured output.
  WriteBytes(tree.root / "f.txt", "a\r\nNeedle\r\nb\r\n");
  WriteBytes(tree.root / "g.txt", "x\nNeedle");
  const std::string root = tree.root.string();
  const std::string plain = Header("f.txt") + "@@ -1,3 +1,3 @@\n a\r\n-Needle\r\n+Pin\r\n b\r\n";
  const CliRun always = RunCli({"-p", "-j1", "--color=always", "Needle", "Pin", root});
  EXPECT_EQ(ColourProblem(always.out), "");
  // With stdout captured and not on a terminal, --color=auto and no colour option at all must give
  // no colour.
  for (const char* colour : {"--color=never", "--color=auto", "-j1"}) {
    const CliRun run = RunCli({"-p", "-j1", colour, "Needle", "Pin", root});
    EXPECT_EQ(run.exitCode, 0) << colour << run.err;
    EXPECT_EQ(run.out, Uncoloured(always.out)) << colour;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << colour;
    // f.txt's part must appear exactly as plain text, CRs kept.
    EXPECT_NE(FileParts(run.out).count(plain), 0u) << colour;
  }

  int exitCode = 0;
  // On a terminal, no option and --color=auto both colour, and --color=never does not.
  const std::string byDefault = RunOnTerminal({"-p", "-j1", "Needle", "Pin", root}, exitCode);
  if (exitCode == -2) GTEST_SKIP() << "no terminal to be had";
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(byDefault, always.out) << "on a terminal, colour by default";
  EXPECT_EQ(RunOnTerminal({"-p", "-j1", "--color=auto", "Needle", "Pin", root}, exitCode),
            always.out);
  EXPECT_EQ(RunOnTerminal({"-p", "-j1", "--color=never", "Needle", "Pin", root}, exitCode),
            Uncoloured(always.out));
}

}  // namespace
