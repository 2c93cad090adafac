// A test build of vornalt: the same program, driven by a script in the
// environment variable QM_AUTOPILOT, one step a line:
//   answer=yes|no     how Yes/No boxes are answered from now on (yes at first)
//   find=TEXT, replace=TEXT, path=TEXT, mask=TEXT   fill a box ("\n" is a line break)
//   casesensitive=0|1, subdir=0|1, regex=0|1        set a check box
//   start, close, preview, undo   press the button
//   cancel            press Start, which is Cancel during a job
//   escape            press Esc in the focused control (of the preview window, when open)
//   closewindow       close the window as its title bar's close button does
//   dump              print the controls' contents
//   state             print the Start button's text, which controls take input, and
//                     the progress display
//   wait=idle|paused|shown|previewed|box   wait until no job runs, until the job
//                     paused (see QM_PAUSE), until the progress display shows files
//                     searched, until the preview's job has searched every file, or
//                     until a message box came after the step before
//   select=N          show the diff of the preview's file in row N
//   dumppreview       print the preview's status, its files and the diff shown
//   saveas=PATH       press "Save as patch..." and choose PATH
//   replaceall        press "Replace all"
//   append=PATH|TEXT  append TEXT to the file PATH, as another program would
// While a job runs, only state, cancel, escape, closewindow, append and the
// waits act; any other step waits until the job has ended.
// A find text "fault:NAME" makes the fault inside the job. Every message box
// is printed ("BOX<tab>caption<tab>text", then for a question "DEFAULT<tab>
// yes|no", its default answer) and answered. QM_PAUSE=NAME@OFFSET
// holds the job inside the rewrite of the file whose name is NAME, after its
// first edit at OFFSET or beyond, until the job is cancelled ("PAUSED<tab>
// path" is printed). The program gives up with exit code 70 after 20
// seconds. QM_STARTFAULT=NAME makes a fault during start-up; it is taken out
// of the environment first, so that the copy that shows the report does not
// make it again. QM_AUTOPILOT_POLL_MS sets how often the script is looked at
// (10 ms by default): a timing of the program wants it short.
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/desktop_job.h"
#include "app/main_window_qt.h"
#include "app/preview_window_qt.h"
#include "app/program_qt.h"
#include "app/qt_tests/fault_job_qt.h"
#include "app/validate.h"

namespace {

QStringList gSteps;
bool gAnswerYes = true;
QString gSaveAs;
std::atomic<bool> gPaused{false};
int gBoxes = 0;        // message boxes answered so far
int gBoxesAtStep = 0;  // of them, before the last step

QString Escaped(QString text) {
  return text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

void Print(const QString& line) {
  std::fputs(line.toUtf8().append('\n').constData(), stdout);
  std::fflush(stdout);
}

void AnswerBox(QMessageBox* box) {
  Print(QStringLiteral("BOX\t%1\t%2").arg(box->windowTitle(), Escaped(box->text())));
  if (box->button(QMessageBox::Yes) != nullptr && box->defaultButton() != nullptr) {
    const bool yes = box->defaultButton() == box->button(QMessageBox::Yes);
    Print(QStringLiteral("DEFAULT\t%1").arg(yes ? QLatin1String("yes") : QLatin1String("no")));
  }
  ++gBoxes;
  QAbstractButton* button = box->button(gAnswerYes ? QMessageBox::Yes : QMessageBox::No);
  if (button == nullptr) button = box->button(QMessageBox::Ok);
  button->click();
}

void AnswerPicker(QFileDialog* picker) {
  picker->selectFile(gSaveAs);
  QMetaObject::invokeMethod(picker, "accept", Qt::QueuedConnection);
}

MainWindow* FindMainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible()) {
      return window;
    }
  }
  return nullptr;
}

void Dump(MainWindow* window) {
  Print(QStringLiteral("CONTROLS\t%1\t%2\t%3\t%4\t%5\t%6")
            .arg(Escaped(static_cast<QPlainTextEdit*>(window->Control(IDC_FIND))->toPlainText()),
                 Escaped(static_cast<QPlainTextEdit*>(window->Control(IDC_REPLACE))->toPlainText()),
                 static_cast<QLineEdit*>(window->Control(IDC_PATH))->text(),
                 static_cast<QLineEdit*>(window->Control(IDC_MASK))->text())
            .arg(static_cast<QCheckBox*>(window->Control(IDC_CASESENSITIVE))->isChecked())
            .arg(static_cast<QCheckBox*>(window->Control(IDC_SUBDIR))->isChecked()));
}

// "STATE<tab>Start's text<tab>ids of the controls that take input<tab>
// progress shown<tab>bar value/maximum<tab>counts<tab>folder"
void DumpState(MainWindow* window) {
  QStringList enabled;
  for (int id : {IDC_FIND, IDC_REPLACE, IDC_CASESENSITIVE, IDC_PATH, IDC_BROWSE, IDC_SUBDIR,
                 IDC_MASK, IDOK, IDCANCEL, IDC_PREVIEW, IDC_UNDO}) {
    if (window->Control(id)->isEnabled()) enabled << QString::number(id);
  }
  const auto* bar = static_cast<QProgressBar*>(window->Control(IDC_PROGRESS));
  Print(QStringLiteral("STATE\t%1\t%2\t%3\t%4/%5\t%6\t%7")
            .arg(static_cast<QPushButton*>(window->Control(IDOK))->text(), enabled.join(','))
            .arg(bar->isVisible())
            .arg(bar->value())
            .arg(bar->maximum())
            .arg(static_cast<QLabel*>(window->Control(IDC_COUNTS))->text(),
                 static_cast<QLabel*>(window->Control(IDC_FOLDER))->text()));
}

void Press(QWidget* button) {
  QMetaObject::invokeMethod(static_cast<QPushButton*>(button), &QPushButton::click,
                            Qt::QueuedConnection);
}

void PressEscape(QWidget* target) {
  QCoreApplication::postEvent(target,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

void Append(const QString& value) {
  QFile file(value.section(QLatin1Char('|'), 0, 0));
  if (file.open(QIODevice::Append)) file.write(value.section(QLatin1Char('|'), 1).toUtf8());
}

void FillBox(MainWindow* window, const QString& name, const QString& value) {
  if (name == QLatin1String("find"))
    static_cast<QPlainTextEdit*>(window->Control(IDC_FIND))->setPlainText(value);
  if (name == QLatin1String("replace"))
    static_cast<QPlainTextEdit*>(window->Control(IDC_REPLACE))->setPlainText(value);
  if (name == QLatin1String("path"))
    static_cast<QLineEdit*>(window->Control(IDC_PATH))->setText(value);
  if (name == QLatin1String("mask"))
    static_cast<QLineEdit*>(window->Control(IDC_MASK))->setText(value);
  if (name == QLatin1String("casesensitive"))
    static_cast<QCheckBox*>(window->Control(IDC_CASESENSITIVE))
        ->setChecked(value == QLatin1String("1"));
  if (name == QLatin1String("subdir"))
    static_cast<QCheckBox*>(window->Control(IDC_SUBDIR))->setChecked(value == QLatin1String("1"));
  if (name == QLatin1String("regex"))
    static_cast<QCheckBox*>(window->Control(IDC_REGEX))->setChecked(value == QLatin1String("1"));
}

void RunStep(MainWindow* window, const QString& name, const QString& value) {
  FillBox(window, name, value);
  if (name == QLatin1String("start") || name == QLatin1String("cancel"))
    Press(window->Control(IDOK));
  if (name == QLatin1String("close")) Press(window->Control(IDCANCEL));
  if (name == QLatin1String("preview")) Press(window->Control(IDC_PREVIEW));
  if (name == QLatin1String("undo")) Press(window->Control(IDC_UNDO));
  if (name == QLatin1String("dump")) Dump(window);
  if (name == QLatin1String("state")) DumpState(window);
  if (name == QLatin1String("append")) Append(value);
  if (name == QLatin1String("escape")) PressEscape(window->focusWidget());
  if (name == QLatin1String("closewindow")) {
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
  }
}

void DumpPreview(PreviewWindow* preview) {
  Print(QStringLiteral("PREVIEW\t") +
        preview->findChild<QLabel*>(QStringLiteral("status"))->text());
  const QAbstractItemModel* files =
      preview->findChild<QTableView*>(QStringLiteral("files"))->model();
  for (int row = 0; row < files->rowCount(); ++row) {
    Print(QStringLiteral("FILE\t%1\t%2")
              .arg(files->index(row, 0).data().toString(), files->index(row, 1).data().toString()));
  }
  Print(QStringLiteral("DIFF\t") +
        Escaped(preview->findChild<QPlainTextEdit*>(QStringLiteral("diff"))->toPlainText()));
}

void RunPreviewStep(PreviewWindow* preview, const QString& name, const QString& value) {
  if (name == QLatin1String("select")) {
    preview->findChild<QTableView*>(QStringLiteral("files"))->selectRow(value.toInt());
  }
  if (name == QLatin1String("dumppreview")) DumpPreview(preview);
  if (name == QLatin1String("saveas")) {
    gSaveAs = value;
    Press(preview->findChild<QPushButton*>(QStringLiteral("save")));
  }
  if (name == QLatin1String("replaceall")) {
    Press(preview->findChild<QPushButton*>(QStringLiteral("replaceAll")));
  }
  if (name == QLatin1String("escape"))
    PressEscape(preview->focusWidget() ? preview->focusWidget() : preview);
  if (name == QLatin1String("append")) Append(value);
}

// The steps that act on a job while it runs; any other waits until the job
// has ended and its report was answered, as it did when the job ran on the
// window's thread.
const QStringList kDuringTask = {QStringLiteral("state"), QStringLiteral("cancel"),
                                 QStringLiteral("escape"), QStringLiteral("closewindow"),
                                 QStringLiteral("append")};

// A step "wait=WHAT" stays first until what it waits for has come.
bool Waiting(const QString& step, QWidget* modal) {
  if (!step.startsWith(QLatin1String("wait="))) return false;
  const QString what = step.mid(5);
  bool ready = false;
  if (what == QLatin1String("idle")) {
    MainWindow* window = FindMainWindow();
    ready = modal == nullptr && window != nullptr && !window->TaskRunning();
  } else if (what == QLatin1String("paused")) {
    ready = gPaused.load();
  } else if (what == QLatin1String("shown")) {
    MainWindow* window = FindMainWindow();
    const auto* counts = window ? static_cast<QLabel*>(window->Control(IDC_COUNTS)) : nullptr;
    ready = counts != nullptr && counts->isVisible() && !counts->text().isEmpty() &&
            !counts->text().startsWith(QLatin1String("0 "));
  } else if (what == QLatin1String("box")) {
    ready = gBoxes > gBoxesAtStep;
  } else if (what == QLatin1String("previewed")) {
    auto* preview = qobject_cast<PreviewWindow*>(modal);
    ready = preview != nullptr && preview->Previewed();
  }
  if (ready) gSteps.removeFirst();
  return true;
}

void Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    AnswerBox(box);
    return;
  }
  if (auto* picker = qobject_cast<QFileDialog*>(modal)) {
    AnswerPicker(picker);
    return;
  }
  if (gSteps.isEmpty() || Waiting(gSteps.first(), modal)) return;
  if (gSteps.first().startsWith(QLatin1String("answer="))) {
    gAnswerYes = gSteps.takeFirst() == QLatin1String("answer=yes");
    return;
  }
  const QString step = gSteps.first();
  const QString name = step.section(QLatin1Char('='), 0, 0);
  const QString value =
      step.section(QLatin1Char('='), 1).replace(QLatin1String("\\n"), QLatin1String("\n"));
  gBoxesAtStep = gBoxes;
  if (auto* preview = qobject_cast<PreviewWindow*>(modal)) {
    gSteps.removeFirst();
    RunPreviewStep(preview, name, value);
  } else if (MainWindow* window = FindMainWindow(); window != nullptr && modal == nullptr) {
    if (window->TaskRunning() && !kDuringTask.contains(name)) return;
    gSteps.removeFirst();
    RunStep(window, name, value);
  }
}

// Holds the job inside the rewrite of the file QM_PAUSE names until the job
// is cancelled, or for at most 15 seconds.
void PauseInFile(const RewriteTarget& target, const FileEdit& edit, DesktopJob& job) {
  static const QString pause = qEnvironmentVariable("QM_PAUSE");
  const QString name = QLatin1Char('/') + pause.section(QLatin1Char('@'), 0, 0);
  if (gPaused.load() || !QString::fromStdString(target.path).endsWith(name) ||
      edit.offset < pause.section(QLatin1Char('@'), 1).toULongLong()) {
    return;
  }
  Print(QStringLiteral("PAUSED\t") + QString::fromStdString(target.path));
  gPaused.store(true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!job.CancelRequested() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void StartAutopilot() {
  gSteps = qEnvironmentVariable("QM_AUTOPILOT").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  while (!gSteps.isEmpty() && gSteps.first().startsWith(QLatin1String("answer="))) {
    gAnswerYes = gSteps.takeFirst() == QLatin1String("answer=yes");
  }
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, Poll);
  const int pollMilliseconds = qEnvironmentVariableIntValue("QM_AUTOPILOT_POLL_MS");
  poll->start(pollMilliseconds > 0 ? pollMilliseconds : 10);
  QTimer::singleShot(20000, [] {
    Print(QStringLiteral("TIMEOUT"));
    _exit(70);
  });
  JobTestHooks hooks;
  hooks.atStart = FaultAtJobStart;
  if (!qEnvironmentVariable("QM_PAUSE").isEmpty()) hooks.afterEdit = PauseInFile;
  SetJobTestHooks(hooks);
  const QString startFault = qEnvironmentVariable("QM_STARTFAULT");
  if (!startFault.isEmpty()) {
    qunsetenv("QM_STARTFAULT");
    MakeFault(startFault);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return RunQtProgram(argc, argv, StartAutopilot);
}
