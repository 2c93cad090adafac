// The whole program as a child process (the autopilot build), over a real
// settings store in a temporary XDG_CONFIG_HOME and real temporary folders:
// start-up order, disclaimer, settings at start and exit, a save that fails,
// and the last resort's box with exit code 255.
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/qt_tests/file_test_support_qt.h"
#include "app/startup.h"
#include "common/text.h"
#include "journal/job_list.h"
#include "journal/journal_limit.h"
#include "journal/undo.h"
#include "settings/settings_store.h"

namespace {

struct Run {
  // -1 remains when the program did not finish within 30 seconds and was killed; -2 is used when
  // it ended abnormally rather than by exiting.
  int exitCode = -1;
  QStringList boxes;     // "caption<tab>text" of every message box, in order
  QStringList controls;  // the dumps of the controls
};

// Reads only the length that TextLength reports, as UTF-8, so the rest of the fixed buffer is
// ignored.
QString TextOf(std::span<const char> field) {
  return QString::fromUtf8(field.data(), TextLength(field));
}

// The defaults come first, so a value missing from the store keeps its default. The store read is
// the one under this process's XDG_CONFIG_HOME, which UseConfigHome keeps equal to the child's.
Settings StoredSettings() {
  Settings settings;
  SetDefaultSettings(settings);
  LoadSettings(settings);
  return settings;
}

}  // namespace

// Each slot runs the program with a script of commands passed through the environment and reads
// its message boxes and control dumps back from its standard output. It then checks the store and
// the journal with the same library functions the program uses.
class ProgramTest : public QObject {
  Q_OBJECT

 private:
  // A new configuration folder for every slot, so each run starts without a store unless the slot
  // writes one.
  std::unique_ptr<QTemporaryDir> config_;
  std::unique_ptr<QTemporaryDir> tree_;
  std::unique_ptr<QTemporaryDir> state_;  // XDG_STATE_HOME of the program: its journal
  QString configHome_;                    // XDG_CONFIG_HOME of the program and of this process

  // The folder is given both to the child, through configHome_, and to this process's environment,
  // so StoredSettings and SaveSettings here use the same store as the program.
  void UseConfigHome(const QString& folder) {
    configHome_ = folder;
    qputenv("XDG_CONFIG_HOME", folder.toUtf8());
  }

  // Runs the program under the offscreen platform, or on a display of its
  // own (Xvfb) when xvfbRun is given.
  Run RunProgram(const QString& script, const QString& startFault = QString(),
                 const QString& xvfbRun = QString()) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state_->path());
    // The offscreen platform needs no display; xcb is used only under the virtual display started
    // by xvfb-run.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       xvfbRun.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    // The script has one command per line, such as answer=, find=, start, dump or close.
    environment.insert(QStringLiteral("QM_AUTOPILOT"), script);
    if (!startFault.isEmpty()) environment.insert(QStringLiteral("QM_STARTFAULT"), startFault);
    process.setProcessEnvironment(environment);
    // Standard error is kept apart, so only standard output is parsed for the BOX and CONTROLS
    // lines.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (xvfbRun.isEmpty()) {
      process.start(QStringLiteral(QM_AUTOPILOT_PROGRAM), QStringList());
    } else {
      process.start(
          xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"),
                    QStringLiteral("-screen 0 1024x768x24"), QStringLiteral(QM_AUTOPILOT_PROGRAM)});
    }
    Run run;
    // After 30 seconds the program is killed, and the Run comes back with exitCode -1 and no
    // boxes.
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Each tagged line loses its tag and tab. The program writes line breaks inside a box or a
    // field as a backslash and n, which is why the expected texts contain "\\n".
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
      if (line.startsWith(QLatin1String("BOX\t"))) run.boxes << line.mid(4);
      if (line.startsWith(QLatin1String("CONTROLS\t"))) run.controls << line.mid(9);
    }
    return run;
  }

  // A store of a user who accepted the disclaimer earlier.
  void StoreAcceptedSettings() {
    // The stored path is the slot's temporary tree, so a Start with these settings searches real
    // files.
    Settings settings;
    SetDefaultSettings(settings);
    TextAssign("alpha\nbeta", settings.find);
    TextAssign("gamma", settings.replace);
    TextAssign(tree_->path().toUtf8().append('\0'), settings.path);
    TextAssign("*.txt", settings.mask);
    settings.subdir = 1;
    settings.casesensitive = 1;
    settings.acceptconditions = 1;
    SaveSettings(settings);
  }

 private slots:
  void init() {
    // A fresh configuration folder, tree and journal folder for every slot, with the config home
    // reset to the new folder.
    config_ = std::make_unique<QTemporaryDir>();
    tree_ = std::make_unique<QTemporaryDir>();
    state_ = std::make_unique<QTemporaryDir>();
    UseConfigHome(config_->path());
  }

  void firstStartAsksAndYesSavesAll() {
    const Run first = RunProgram(QStringLiteral("answer=yes\ndump\nclose"));
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.boxes.size(), 1);
    QVERIFY(first.boxes[0].startsWith(QLatin1String("Quillmend\tThis program is free software")));
    QVERIFY(first.boxes[0].endsWith(QLatin1String("Choose Yes to continue.")));
    // The dump lists find, replace, path and mask, then two flags, all separated by tabs; a first
    // start shows empty boxes and the mask "*.*".
    QCOMPARE(first.controls, QStringList{QStringLiteral("\t\t\t*.*\t0\t0")});
    const Settings stored = StoredSettings();
    QCOMPARE(stored.acceptconditions, 1);
    QCOMPARE(TextOf(stored.mask), QStringLiteral("*.*"));

    // Yes was saved, so the second start shows no disclaimer.
    const Run second = RunProgram(QStringLiteral("dump\nclose"));
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.boxes, QStringList());
    QCOMPARE(second.controls.size(), 1);
  }

  // The configuration folder and its missing parents are made, private, so
  // the disclaimer once accepted stays accepted.
  void savesBelowMissingParentsOfTheConfigFolder() {
    UseConfigHome(config_->path() + QStringLiteral("/missing/parent/config"));
    const Run first = RunProgram(QStringLiteral("answer=yes\nclose"));
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.boxes.size(), 1);
    QString folder = config_->path();
    // Every level from the missing parents down to the store's own folder is made with mode 0700
    // in its lower 12 bits.
    for (const char* part : {"missing", "parent", "config", "Software", "vornalt"}) {
      folder += QLatin1Char('/') + QLatin1String(part);
      struct stat info;
      QVERIFY2(stat(folder.toUtf8().constData(), &info) == 0, qPrintable(folder));
      QCOMPARE(info.st_mode & 07777, 0700u);
    }
    // Each value is kept in a file of its own, named after it.
    for (const char* name :
         {"find", "replace", "path", "mask", "subdir", "casesensitive", "acceptconditions"}) {
      QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isFile(), name);
    }
    QCOMPARE(StoredSettings().acceptconditions, 1);

    const Run second = RunProgram(QStringLiteral("close"));
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.boxes, QStringList());
  }

  // A store below a regular file cannot be made: the box says where and why,
  // and the program fails.
  void aFailedSaveIsReportedAndExitsWithOne() {
    QFile file(config_->path() + QStringLiteral("/file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A path below a regular file cannot be made, so the save fails with ENOTDIR; the second box
    // names the store's folder and the system's text for that error, and the exit code is 1.
    UseConfigHome(file.fileName() + QStringLiteral("/config"));
    const Run run = RunProgram(QStringLiteral("answer=yes\nclose"));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.boxes.size(), 2);
    QVERIFY(run.boxes[0].startsWith(QLatin1String("Quillmend\tThis program is free software")));
    QCOMPARE(
        run.boxes[1],
        QStringLiteral("Quillmend\tThe settings could not be saved to %1/Software/vornalt: %2.")
            .arg(configHome_, QString::fromLocal8Bit(std::strerror(ENOTDIR))));
  }

  void noEndsAtOnceAndSavesNothing() {
    const Run run = RunProgram(QStringLiteral("answer=no\ndump"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.boxes.size(), 1);
    QVERIFY(run.boxes[0].startsWith(QLatin1String("Quillmend\tThis program")));
    // After No, the program ends before the dump command, so no controls are reported.
    QCOMPARE(run.controls, QStringList());
    // Folders may have been made, but no file was written.
    for (const QString& entry : Snapshot(config_->path())) {
      QVERIFY2(QFileInfo(entry.section('|', 0, 0)).isDir(), qPrintable(entry));
    }
    QCOMPARE(StoredSettings().acceptconditions, 0);
  }

  // Only Start copies the boxes into Settings: typed text without Start is
  // not saved.
  void showsStoredSettingsAndSavesWhatStartCopied() {
    StoreAcceptedSettings();
    // Find is typed but Start never runs, so the stored find is unchanged afterwards.
    const Run shown = RunProgram(QStringLiteral("dump\nfind=never started\nclose"));
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.boxes, QStringList());
    QCOMPARE(
        shown.controls,
        QStringList{QStringLiteral("alpha\\nbeta\tgamma\t%1\t*.txt\t1\t1").arg(tree_->path())});
    QCOMPARE(TextOf(StoredSettings().find), QStringLiteral("alpha\nbeta"));

    const Run started =
        RunProgram(QStringLiteral("find=one\\ntwo\nreplace=\nmask=*.md\nsubdir=0\nstart\nclose"));
    QCOMPARE(started.exitCode, 0);
    QCOMPARE(started.boxes,
             QStringList{QStringLiteral("Quillmend\t0 files found.\\n0 replacements in 0 files.")});
    const Settings stored = StoredSettings();
    QCOMPARE(TextOf(stored.find), QStringLiteral("one\ntwo"));
    QCOMPARE(TextOf(stored.replace), QString());
    QCOMPARE(TextOf(stored.mask), QStringLiteral("*.md"));
    QCOMPARE(stored.subdir, 0);
    QCOMPARE(stored.casesensitive, 1);
  }

  // Regular expression is kept as one more value, "regex"; absent, it is off.
  void regexIsStoredAsAValueOfItsOwn() {
    StoreAcceptedSettings();
    // The value 7 cannot be a real flag, and the failed read before the run shows that the store
    // has no "regex" value yet.
    uint8_t regex = 7;
    OpenSettingsKey(kSettingsKeyPath);
    QVERIFY(!ReadFlagValue(regex, "regex"));
    QFile file(tree_->path() + QStringLiteral("/a.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("v12");
    file.close();
    // In the script the pattern is v(\d+); the stored mask "*.txt" selects a.txt.
    const Run run = RunProgram(QStringLiteral("find=v(\\d+)\nreplace=w$1\nregex=1\nstart\nclose"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.boxes,
             QStringList{QStringLiteral("Quillmend\t1 files found.\\n1 replacements in 1 files.")});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("w12"));
    OpenSettingsKey(kSettingsKeyPath);
    QVERIFY(ReadFlagValue(regex, "regex"));
    QCOMPARE(regex, 1);

    // Turning it off stores 0; the value is not removed.
    const Run off = RunProgram(QStringLiteral("regex=0\nstart\nclose"));
    QCOMPARE(off.exitCode, 0);
    OpenSettingsKey(kSettingsKeyPath);
    QVERIFY(ReadFlagValue(regex, "regex"));
    QCOMPARE(regex, 0);
  }

  void everyWayOutSaves_data() {
    QTest::addColumn<QString>("wayOut");
    QTest::newRow("Close") << "close";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("title bar") << "closewindow";
  }

  void everyWayOutSaves() {
    QFETCH(QString, wayOut);
    StoreAcceptedSettings();
    // The empty find fails at Start, but the mask has already been copied, and each way out saves
    // it.
    const Run run = RunProgram(QStringLiteral("find=\nmask=*.c\nstart\n") + wayOut);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.boxes, QStringList{QStringLiteral("Quillmend\tEnter find string.")});
    QCOMPARE(TextOf(StoredSettings().mask), QStringLiteral("*.c"));
  }

  void startsOnAnXDisplay() {
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xauth")).isEmpty()) {
      QSKIP("xvfb-run and xauth (which it needs) are not both installed");
    }
    // Every slot has a new store, so the disclaimer comes first; the job's report is the second
    // box.
    const Run run =
        RunProgram(QStringLiteral("answer=yes\nfind=x\npath=%1\nstart\nclose").arg(tree_->path()),
                   QString(), xvfbRun);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.boxes.size(), 2);
    QCOMPARE(run.boxes[1],
             QStringLiteral("Quillmend\t0 files found.\\n0 replacements in 0 files."));
    QCOMPARE(StoredSettings().acceptconditions, 1);
  }

  // The journal of the command line records the desktop program's jobs too,
  // so that an undo takes them back.
  void jobsAreRecordedAndCanBeTakenBack() {
    StoreAcceptedSettings();
    QFile file(tree_->path() + QStringLiteral("/a.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("alpha\nbeta\n");
    file.close();
    const QStringList before = Snapshot(tree_->path());
    const Run run = RunProgram(QStringLiteral("start\nclose"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.boxes,
             QStringList{QStringLiteral("Quillmend\t1 files found.\\n1 replacements in 1 files.")});
    QVERIFY(Snapshot(tree_->path()) != before);
    // The journal folder lies below the program's XDG_STATE_HOME, at the path that the program
    // writes to.
    const JournalPlace place{(state_->path() + QStringLiteral("/vornalt/")).toStdString(), false,
                             kDefaultJournalLimit};
    const std::vector<JobInfo> jobs = ListJobs(place.folder);
    QCOMPARE(jobs.size(), size_t{1});
    QCOMPARE(jobs[0].state, JobState::Done);
    QCOMPARE(jobs[0].begin.find, std::string("alpha\nbeta"));
    // Undoing the one recorded job restores a.txt, and the tree matches the snapshot taken before
    // the run.
    const UndoResult undo = UndoJob(place, jobs[0].number, nullptr, nullptr);
    QCOMPARE(undo.restored, 1u);
    QCOMPARE(Snapshot(tree_->path()), before);
  }

  // The question comes before the window takes input; No leaves the job for
  // later (vornalt-cli --undo still takes it back).
  void anUnfinishedJobIsAskedAboutAtStart() {
    StoreAcceptedSettings();
    const std::string folder = (state_->path() + QStringLiteral("/vornalt/")).toStdString();
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    {
      // The writer records an intent for one file and is destroyed without finishing, inside this
      // block and before the program starts. What it leaves is a job whose state is Unfinished.
      JournalWriter died({folder, false, kDefaultJournalLimit}, JournalBegin{});
      uint32_t sequence = 0;
      bool kept = false;
      QCOMPARE(died.Intent("a.txt", FileStamp{}, "abc", sequence, kept), 0u);
    }
    const Run run = RunProgram(QStringLiteral("answer=no\nclose"));
    QCOMPARE(run.exitCode, 0);
    // The count of 1 file comes from the single intent written above.
    QCOMPARE(run.boxes, QStringList{QStringLiteral(
                            "Quillmend\tAn earlier job did not finish (1 files). Take it back "
                            "now?")});
    const std::vector<JobInfo> jobs = ListJobs(folder);
    QCOMPARE(jobs.size(), size_t{1});
    QCOMPARE(jobs[0].state, JobState::Unfinished);
  }

  void aFailedCheckStillUpdatesSettings() {
    StoreAcceptedSettings();
    const Run run = RunProgram(QStringLiteral("find=\nstart\nclose"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.boxes, QStringList{QStringLiteral("Quillmend\tEnter find string.")});
    // A failed check still copies the empty find into the settings, and it is saved.
    QCOMPARE(TextOf(StoredSettings().find), QString());
  }

  // Each fault name is passed to the program in the find text; text is the end of the box that is
  // expected.
  void faultInsideTheJob_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("SIGSEGV") << "segv"
                             << "ACCESS_VIOLATION";
    QTest::newRow("SIGFPE") << "fpe"
                            << "DIVIDE_BY_ZERO";
    QTest::newRow("SIGILL") << "ill"
                            << "C000001D";
    QTest::newRow("SIGBUS") << "bus"
                            << "ACCESS_VIOLATION";
    QTest::newRow("stack overflow") << "stack"
                                    << "STACK_OVERFLOW";
    QTest::newRow("C++ exception") << "throw"
                                   << "failed on purpose";
  }

  // One box, no report of the job, exit code 255, and the store untouched.
  void faultInsideTheJob() {
    QFETCH(QString, fault);
    QFETCH(QString, text);
    StoreAcceptedSettings();
    const QStringList before = Snapshot(config_->path());
    // The script ends with start, because the fault ends the program; mask=*.new is never saved,
    // which the snapshot comparison shows.
    const Run run = RunProgram(QStringLiteral("mask=*.new\nfind=fault:%1\nstart").arg(fault));
    QCOMPARE(run.exitCode, 255);
    QCOMPARE(run.boxes.size(), 1);
    // The address has two hex digits per byte of a pointer, 16 on a 64-bit build; the fault's text
    // is escaped so that it matches literally.
    const QRegularExpression expected(QStringLiteral("^Unhandled exception\tat [0-9A-F]{%1} -> %2$")
                                          .arg(2 * sizeof(uintptr_t))
                                          .arg(QRegularExpression::escape(text)));
    QVERIFY2(expected.match(run.boxes[0]).hasMatch(), qPrintable(run.boxes[0]));
    QCOMPARE(Snapshot(config_->path()), before);
  }

  void faultDuringStartUp_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("SIGSEGV") << "segv"
                             << "ACCESS_VIOLATION";
    QTest::newRow("C++ exception") << "throw"
                                   << "failed on purpose";
  }

  void faultDuringStartUp() {
    QFETCH(QString, fault);
    QFETCH(QString, text);
    // The empty script and the start fault make the program fail before it reads or writes any
    // settings, so the config folder stays empty.
    const Run run = RunProgram(QString(), fault);
    QCOMPARE(run.exitCode, 255);
    QCOMPARE(run.boxes.size(), 1);
    QVERIFY2(run.boxes[0].startsWith(QLatin1String("Unhandled exception\tat ")),
             qPrintable(run.boxes[0]));
    QVERIFY2(run.boxes[0].endsWith(QLatin1String(" -> ") + text), qPrintable(run.boxes[0]));
    QCOMPARE(Snapshot(config_->path()), QStringList());
  }
};

// This process shows no windows of its own; only the child program needs a display or the
// offscreen platform.
QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test_qt.moc"
