#include "app/program_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <cerrno>
#include <cstring>

#include "app/desktop_journal.h"
#include "app/job_questions.h"
#include "app/main_window_qt.h"
#include "app/startup.h"
#include "engine/block_matcher.h"
#include "journal/journal_limit.h"
#include "runtime/signal_guard_posix.h"
#include "settings/settings_store.h"
#include "settings/settings_store_posix.h"

namespace {

constexpr char kDisclaimer[] =
    "This program is free software and comes without any warranty,\n"
    "express or implied, including fitness for a particular purpose.\n"
    "It rewrites files in place. Each job is recorded in a journal first, so\n"
    "that Undo last job (or vornalt-cli --undo) can take it back; keep copies of\n"
    "what matters all the same.\n"
    "The authors accept no liability for any loss or damage from its use.\n"
    "\n"
    "Do you accept these conditions? Choose Yes to continue.";

constexpr int kSaveFailedExitCode = 1;
constexpr int kFatalExitCode = 255;

Settings gSettings;
// The journal's limit, from the store's value "journallimit" when it holds one.
uint64_t gJournalLimit = kDefaultJournalLimit;
// Set when the save at the end failed, which makes the program's exit a
// failure too.
bool gSaveFailed = false;

// Exceptions that escape an event handler end here, before they could unwind
// through the toolkit's event loop.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      HandOverCurrentException();
    }
  }
};

bool ConfirmDisclaimer() {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProgramTitle),
                  QString::fromLatin1(kDisclaimer), QMessageBox::Yes | QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void InitCommonControls() {}

// The hidden copies of files that a job died streaming, named once at start.
void NameLeftCopies(const std::string& folder) {
  const std::string notice = LeftCopiesNotice(FindLeftCopies(folder));
  if (notice.empty()) return;
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProgramTitle),
                  QString::fromUtf8(notice), QMessageBox::Ok);
  box.exec();
}

// Before the window takes input: whether jobs are recorded, and whether to
// take back the jobs that died. The jobs to take back, newest first.
std::vector<JobInfo> OpenJournal() {
  const std::string problem = OpenDesktopJournal(gJournalLimit);
  if (!problem.empty()) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProgramTitle),
                    QString::fromUtf8(problem) +
                        QStringLiteral(".\nJobs are not recorded and cannot be taken back."),
                    QMessageBox::Ok);
    box.exec();
    return {};
  }
  NameLeftCopies(DesktopJournal()->folder);
  Recovery recovery = FindRecovery(ListJobs(DesktopJournal()->folder));
  if (recovery.jobs.empty()) return {};
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kProgramTitle),
                  QString::fromUtf8(RecoveryQuestion(recovery)),
                  QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  if (box.exec() != QMessageBox::Yes) return {};
  return std::move(recovery.jobs);
}

// The window ends the loop when it is destroyed, as the dialog posts the quit
// message from its destruction.
bool CreateMainWindow(Settings& settings) {
  std::vector<JobInfo> recovery = OpenJournal();
  auto* window = new MainWindow(settings);
  window->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
  if (!recovery.empty()) window->StartRecovery(std::move(recovery));
  window->show();
  return true;
}

void ReportCannotCreateWindow() {
  QMessageBox::information(nullptr, QString::fromLatin1(kProgramTitle),
                           QStringLiteral("Cannot create window"));
}

void RunMessageLoop() {
  QApplication::exec();
}

// "regex" is kept beside the seven values of the Windows program; absent, it is off.
constexpr char kRegexValue[] = "regex";

void LoadStoredSettings(Settings& settings) {
  LoadSettings(settings);
  ReadFlagValue(settings.regex, kRegexValue);
  char limit[32];
  if (ReadStringValue(limit, "journallimit")) ParseJournalLimit(limit, gJournalLimit);
}

void ReportSaveFailure(int error) {
  const QString text = QStringLiteral("The settings could not be saved to %1: %2.")
                           .arg(QString::fromLocal8Bit(SettingsFolderPath(kSettingsKeyPath)),
                                QString::fromLocal8Bit(std::strerror(error)));
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kProgramTitle), text, QMessageBox::Ok);
  box.exec();
}

void SaveStoredSettings(const Settings& settings) {
  SettingsSaveResult result = SaveSettings(settings);
  if (!WriteFlagValue(settings.regex, kRegexValue) && result.error == 0) result.error = errno;
  if (result.error == 0) return;
  gSaveFailed = true;
  ReportSaveFailure(result.error);
}

constexpr StartupShell kQtShell = {
    LoadStoredSettings,       ConfirmDisclaimer, InitCommonControls, CreateMainWindow,
    ReportCannotCreateWindow, RunMessageLoop,    SaveStoredSettings,
};

int ShowFatalReport(const char* report) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Unhandled exception"),
                  QString::fromUtf8(report), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return kFatalExitCode;
}

}  // namespace

int RunQtProgram(int argc, char** argv, void (*applicationReady)()) {
  char report[kFatalReportCapacity];
  const bool reporting = ReadFatalReportRequest(argc, argv, report);
  // The copy that shows a report has no guards: a fault there ends it plainly
  // instead of starting yet another copy.
  if (!reporting) {
    InstallFatalGuards();
    BuildUpperTable();
  }
  GuardedApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  if (applicationReady != nullptr) applicationReady();
  if (reporting) return ShowFatalReport(report);
  try {
    const int exitCode = RunProgram(gSettings, kQtShell);
    return gSaveFailed ? kSaveFailedExitCode : exitCode;
  } catch (...) {
    HandOverCurrentException();
  }
}
