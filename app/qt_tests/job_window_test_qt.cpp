// The desktop program's jobs in its window, with the real program (the
// autopilot build) on real files, on a display of its own (Xvfb): the
// progress display and Cancel, closing during a job, Undo, the recovery at
// start after the program was killed during a job, and the preview. Every
// wait is bounded polling, and every process started here is ended here.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/qt_tests/file_test_support_qt.h"
#include "app/startup.h"
#include "common/text.h"
#include "journal/job_list.h"
#include "settings/settings_store.h"

namespace {

constexpr int kProgramMilliseconds = 30000;
// The files of the jobs that are paused and cancelled: each larger than the
// file writer's buffer, so that a pause at 2 MiB comes when part of the new
// content is in the file.
constexpr int kBigFiles = 6;
constexpr char kPauseInF3[] = "f3.txt@2097152";

struct Run {
  int exitCode = -1;
  QStringList boxes;  // "caption<tab>text" of every message box, in order
  QStringList lines;  // every other line the program printed
};

QByteArray BigContent() {
  QByteArray text;
  while (text.size() < (3 << 20)) text += QByteArray(65536 - 5, 'x') + "beta\n";
  return text;
}

QByteArray Replaced(QByteArray text) {
  return text.replace("beta", "BETA!");
}

// The program's output, read as it comes.
class Program {
 public:
  explicit Program(QProcess* process) : process_(process) {}

  // Waits until a line that starts with prefix has come.
  bool WaitForLine(const QString& prefix) {
    QElapsedTimer waited;
    waited.start();
    while (!HasLine(prefix) && waited.elapsed() < kProgramMilliseconds) {
      process_->waitForReadyRead(100);
      output_ += QString::fromUtf8(process_->readAllStandardOutput());
    }
    return HasLine(prefix);
  }

  Run Finish() {
    Run run;
    if (!process_->waitForFinished(kProgramMilliseconds)) {
      process_->kill();
      process_->waitForFinished();
      return run;
    }
    run.exitCode = process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -2;
    output_ += QString::fromUtf8(process_->readAllStandardOutput());
    for (const QString& line : output_.split('\n', Qt::SkipEmptyParts)) {
      (line.startsWith(QLatin1String("BOX\t")) ? run.boxes : run.lines) << line.section('\t', 1);
    }
    return run;
  }

 private:
  bool HasLine(const QString& prefix) const {
    return output_.startsWith(prefix) || output_.contains(QLatin1Char('\n') + prefix);
  }

  QProcess* process_;
  QString output_;
};

}  // namespace

class JobWindowTest : public QObject {
  Q_OBJECT

 private:
  QProcess xvfb_;
  QString display_;  // empty: the offscreen platform
  std::unique_ptr<QTemporaryDir> config_;
  std::unique_ptr<QTemporaryDir> tree_;
  std::unique_ptr<QTemporaryDir> state_;
  std::vector<std::unique_ptr<QProcess>> processes_;

  QString Tree(const QString& relative) const { return tree_->path() + '/' + relative; }

  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_->path());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state_->path());
    return environment;
  }

  Program Start(const QString& script, const QString& pause = QString()) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = Environment();
    if (display_.isEmpty()) {
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
      environment.insert(QStringLiteral("DISPLAY"), display_);
    }
    environment.insert(QStringLiteral("QM_AUTOPILOT"), script);
    if (!pause.isEmpty()) environment.insert(QStringLiteral("QM_PAUSE"), pause);
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(QM_AUTOPILOT_PROGRAM), QStringList());
    processes_.push_back(std::move(process));
    return Program(processes_.back().get());
  }

  Run RunProgram(const QString& script, const QString& pause = QString()) {
    return Start(script, pause).Finish();
  }

  // vornalt-cli with the program's journal; its exit code, stdout into out.
  int Cli(const QStringList& arguments, QByteArray* out = nullptr) {
    QProcess cli;
    cli.setProcessEnvironment(Environment());
    cli.start(QStringLiteral(VORNALT_CLI), arguments);
    if (!cli.waitForFinished(kProgramMilliseconds)) {
      cli.kill();
      cli.waitForFinished();
      return -1;
    }
    if (out != nullptr) *out = cli.readAllStandardOutput();
    return cli.exitCode();
  }

  QString Inputs(const QString& find, const QString& replace, const QString& mask) const {
    return QStringLiteral("find=%1\nreplace=%2\npath=%3\nmask=%4\nsubdir=1\n")
        .arg(find, replace, tree_->path(), mask);
  }

  void WriteBigFiles() {
    for (int i = 0; i < kBigFiles; ++i) {
      WriteFile(Tree(QStringLiteral("sub%1/f%2.txt").arg(i % 2).arg(i)), BigContent());
    }
  }

  // Every big file is original or replaced whole; returns how many were
  // replaced.
  int CheckBigFiles() {
    int replaced = 0;
    for (int i = 0; i < kBigFiles; ++i) {
      const QByteArray now = ReadFile(Tree(QStringLiteral("sub%1/f%2.txt").arg(i % 2).arg(i)));
      if (now == Replaced(BigContent())) {
        ++replaced;
      } else if (now != BigContent()) {
        return -1;
      }
    }
    return replaced;
  }

  void WriteNotes() {
    WriteFile(Tree("letter.txt"), "Dear Ann,\nthe meeting moves to Monday at ten.\nBest, Bo\n");
    WriteFile(Tree("plans/week.txt"), "Monday: plan\nTuesday: build\nMonday: review\n");
    WriteFile(Tree("plans/crlf.txt"), "Monday\r\nTuesday\r\n");
    WriteFile(Tree("plans/name with space.txt"), "Monday");
    WriteFile(Tree("plans/none.txt"), "Sunday\n");
  }

 private slots:
  // One display for every test; without Xvfb the offscreen platform.
  void initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
    xvfb_.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp")});
    QElapsedTimer waited;
    waited.start();
    while (!xvfb_.canReadLine() && waited.elapsed() < 10000) xvfb_.waitForReadyRead(100);
    const QString number = QString::fromLatin1(xvfb_.readLine()).trimmed();
    QVERIFY2(!number.isEmpty(), "Xvfb did not tell its display");
    display_ = QLatin1Char(':') + number;
  }

  void cleanupTestCase() {
    if (xvfb_.state() == QProcess::NotRunning) return;
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(5000)) {
      xvfb_.kill();
      xvfb_.waitForFinished();
    }
  }

  // A store of a user who accepted the disclaimer earlier.
  void init() {
    config_ = std::make_unique<QTemporaryDir>();
    tree_ = std::make_unique<QTemporaryDir>();
    state_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
    Settings settings;
    SetDefaultSettings(settings);
    settings.acceptconditions = 1;
    SaveSettings(settings);
  }

  // Whatever a failed test left running is ended.
  void cleanup() {
    for (const std::unique_ptr<QProcess>& process : processes_) {
      if (process->state() == QProcess::NotRunning) continue;
      process->kill();
      process->waitForFinished();
    }
    processes_.clear();
  }

  void cancelFinishesTheFileBeingWritten_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "escape";
  }

  // While the job runs: Start is Cancel, nothing else takes input, and the
  // progress shows the counts and the folder. Cancel, held inside the
  // rewrite of f3.txt, finishes that file and starts no other.
  void cancelFinishesTheFileBeingWritten() {
    QFETCH(QString, way);
    WriteBigFiles();
    const Run run =
        RunProgram(Inputs("beta", "BETA!", "*.txt") + "start\nwait=paused\nwait=shown\nstate\n" +
                       way + "\nwait=idle\nclose",
                   kPauseInF3);
    QCOMPARE(run.exitCode, 0);
    const QStringList state = run.lines.filter(QRegularExpression("^Cancel\t"));
    QCOMPARE(state.size(), 1);
    const QStringList fields = state[0].split('\t');
    QCOMPARE(fields[1], QStringLiteral("1"));  // only Cancel takes input
    QCOMPARE(fields[2], QStringLiteral("1"));  // the progress is shown
    QVERIFY2(QRegularExpression("^[1-9]\\d* files searched, \\d+ files changed, \\d+ replacements$")
                 .match(fields[4])
                 .hasMatch(),
             qPrintable(fields[4]));
    QVERIFY2(fields[5].startsWith(tree_->path() + "/sub"), qPrintable(fields[5]));

    const int replaced = CheckBigFiles();
    QVERIFY(replaced >= 1);
    QCOMPARE(ReadFile(Tree("sub1/f3.txt")), Replaced(BigContent()));
    const int perFile = BigContent().count("beta");
    QCOMPARE(run.boxes, QStringList{QStringLiteral("Quillmend\t%1 files found.\\n%2 replacements "
                                                   "in %3 files.\\nCancelled before every file was "
                                                   "searched.")
                                        .arg(replaced)
                                        .arg(replaced * perFile)
                                        .arg(replaced)});
  }

  void closingDuringAJobAsksFirst() {
    WriteBigFiles();
    const QString question =
        QStringLiteral("Quillmend\tA job is running. Cancel it and close the window?");
    const Run no = RunProgram(Inputs("beta", "BETA!", "*.txt") +
                                  "start\nwait=paused\nanswer=no\nclosewindow\nwait=shown\nstate\n"
                                  "cancel\nwait=idle\nclose",
                              kPauseInF3);
    QCOMPARE(no.exitCode, 0);
    QCOMPARE(no.boxes.size(), 2);
    QCOMPARE(no.boxes[0], question);
    QVERIFY(no.lines.contains("yes"));  // the question's default answer
    QVERIFY2(no.boxes[1].endsWith("Cancelled before every file was searched."),
             qPrintable(no.boxes[1]));
    QCOMPARE(no.lines.filter(QRegularExpression("^Cancel\t1\t")).size(), 1);

    WriteBigFiles();
    const Run yes =
        RunProgram(Inputs("beta", "BETA!", "*.txt") + "start\nwait=paused\nanswer=yes\nclosewindow",
                   kPauseInF3);
    QCOMPARE(yes.exitCode, 0);
    QCOMPARE(yes.boxes, QStringList{question});
    QVERIFY(CheckBigFiles() >= 1);
    QCOMPARE(ReadFile(Tree("sub1/f3.txt")), Replaced(BigContent()));
  }

  // A job of the command line taken back from the window, a file changed
  // since named; then a job of the window taken back by the command line.
  void undoTakesBackAJobOfEitherProgram() {
    WriteNotes();
    const Run empty = RunProgram("state\nclose");
    QCOMPARE(empty.lines.filter(QRegularExpression("^&Start\t.*,1,2,40\t")).size(), 1);

    QCOMPARE(Cli({"-r", "-q", "Monday", "Friday", tree_->path()}), 0);
    QFile letter(Tree("letter.txt"));
    QVERIFY(letter.open(QIODevice::Append));
    letter.write("PS\n");
    letter.close();
    const Run undo = RunProgram("state\nundo\nwait=idle\nstate\nclose");
    QCOMPARE(undo.exitCode, 0);
    QCOMPARE(undo.lines.filter(QRegularExpression("^&Start\t.*,1,2,40,41\t")).size(), 1);
    QCOMPARE(undo.boxes.size(), 2);
    const QRegularExpression question(
        "^Quillmend\tTake back the last job\\?\\\\n\\\\nJob 1 of \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"
        "\\\\nFolder: " +
        QRegularExpression::escape(tree_->path()) + "/\\\\nFind: \"Monday\"\\\\nFiles changed: 4$");
    QVERIFY2(question.match(undo.boxes[0]).hasMatch(), qPrintable(undo.boxes[0]));
    QVERIFY(undo.lines.contains("yes"));  // the question's default answer
    QCOMPARE(undo.boxes[1], QStringLiteral("Quillmend\tJob 1 taken back: 3 files put back, 1 left "
                                           "alone.\\n\\n%1: changed since the job; left alone")
                                .arg(Tree("letter.txt")));
    QCOMPARE(undo.lines.filter(QRegularExpression("^&Start\t.*,1,2,40\t")).size(), 1);

    WriteFile(Tree("letter.txt"), "Dear Ann,\nthe meeting moves to Monday at ten.\nBest, Bo\n");
    const QStringList beforeDesktopJob = Snapshot(tree_->path());
    const Run job = RunProgram(Inputs("Monday", "Friday", "*.txt") + "start\nwait=idle\nclose");
    QCOMPARE(job.boxes, QStringList{"Quillmend\t5 files found.\\n5 replacements in 4 files."});
    QByteArray said;
    QCOMPARE(Cli({"--undo"}, &said), 0);
    QCOMPARE(said, QByteArray("Job 2 taken back: 4 files put back, 0 left alone.\n"));
    QCOMPARE(Snapshot(tree_->path()), beforeDesktopJob);
  }

  // Killed inside a file's rewrite, after part of its new content was
  // written: the next start asks, and Yes takes the job back whole.
  void recoveryAfterAKillTakesTheJobBack() {
    WriteBigFiles();
    const QStringList before = Snapshot(tree_->path());
    Program killed = Start(Inputs("beta", "BETA!", "*.txt") + "start", kPauseInF3);
    QVERIFY(killed.WaitForLine("PAUSED\t"));
    QProcess* process = processes_.back().get();
    ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
    QVERIFY(process->waitForFinished(kProgramMilliseconds));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);
    const QByteArray torn = ReadFile(Tree("sub1/f3.txt"));
    QVERIFY(torn != BigContent() && torn != Replaced(BigContent()));

    const Run recovery = RunProgram("answer=yes\nwait=idle\nstate\nclose");
    QCOMPARE(recovery.exitCode, 0);
    QCOMPARE(recovery.boxes.size(), 2);
    const QRegularExpressionMatch asked =
        QRegularExpression(
            "^Quillmend\tAn earlier job did not finish \\(([1-9]) files\\). Take it "
            "back now\\?$")
            .match(recovery.boxes[0]);
    QVERIFY2(asked.hasMatch(), qPrintable(recovery.boxes[0]));
    QVERIFY(recovery.lines.contains("yes"));  // the question's default answer
    QCOMPARE(recovery.boxes[1],
             QStringLiteral("Quillmend\tJob 1 taken back: %1 files put back, 0 left alone.")
                 .arg(asked.captured(1)));
    QCOMPARE(Snapshot(tree_->path()), before);
    const std::vector<JobInfo> jobs =
        ListJobs((state_->path() + QStringLiteral("/vornalt/")).toStdString());
    QCOMPARE(jobs.size(), size_t{1});
    QCOMPARE(jobs[0].state, JobState::Undone);
  }

  // The list and the diff of the preview, the patch it saves (the bytes of
  // vornalt-cli --preview), and Escape: nothing written, nothing recorded.
  void previewWritesNothingAndSavesTheCommandLinesPatch() {
    WriteNotes();
    const QStringList before = Snapshot(tree_->path());
    QTemporaryDir saved;
    const QString patch = saved.path() + QStringLiteral("/notes.diff");
    const Run run = RunProgram(Inputs("Monday", "Friday", "*.txt") +
                               "preview\nwait=previewed\nselect=0\ndumppreview\nsaveas=" + patch +
                               "\nwait=box\nescape\nwait=idle\nclose");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.boxes,
             QStringList{"Quillmend: preview\tThe patch of 4 files was saved to " + patch + "."});
    QStringList files = run.lines.filter(QRegularExpression("^(letter|plans)"));
    files.sort();
    QCOMPARE(files, (QStringList{"letter.txt\t1", "plans/crlf.txt\t1",
                                 "plans/name with space.txt\t1", "plans/week.txt\t2"}));
    QVERIFY(run.lines.contains(
        "diff --git a/letter.txt b/letter.txt\\n--- a/letter.txt\\n+++ b/letter.txt\\n"
        "@@ -1,3 +1,3 @@\\n Dear Ann,\\n-the meeting moves to Monday at ten.\\n"
        "+the meeting moves to Friday at ten.\\n Best, Bo"));
    QVERIFY(run.lines.contains("5 files searched: 4 files would change, 5 replacements."));
    QCOMPARE(Snapshot(tree_->path()), before);
    QVERIFY(QDir(state_->path() + QStringLiteral("/vornalt")).entryList(QDir::Files).isEmpty());

    QByteArray expected;
    QCOMPARE(
        Cli({"-r", "-q", "-p", "--color=never", "-m", "*.txt", "Monday", "Friday", tree_->path()},
            &expected),
        0);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(ReadFile(patch), expected);
  }

  void replaceAllLeavesAFileChangedSinceThePreview() {
    WriteNotes();
    const Run run = RunProgram(Inputs("Monday", "Friday", "*.txt") +
                               "preview\nwait=previewed\nappend=" + Tree("plans/week.txt") +
                               "|Monday again\nreplaceall\nwait=idle\nclose");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.boxes,
             QStringList{QStringLiteral("Quillmend\t5 files found.\\n3 replacements in 3 files.\\n"
                                        "\\n%1: changed since the preview; left alone")
                             .arg(Tree("plans/week.txt"))});
    QCOMPARE(ReadFile(Tree("plans/week.txt")),
             QByteArray("Monday: plan\nTuesday: build\nMonday: review\nMonday again"));
    QCOMPARE(ReadFile(Tree("letter.txt")),
             QByteArray("Dear Ann,\nthe meeting moves to Friday at ten.\nBest, Bo\n"));
  }
};

QTEST_GUILESS_MAIN(JobWindowTest)
#include "job_window_test_qt.moc"
