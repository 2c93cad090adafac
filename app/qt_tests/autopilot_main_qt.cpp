// A test build of vornalt: the same program, driven by a script in the
// environment variable QM_AUTOPILOT, one step a line:
//   answer=yes|no     how Yes/No boxes are answered from now on (yes at first)
//   find=TEXT, replace=TEXT, path=TEXT, mask=TEXT   fill a box ("\n" is a line break)
//   casesensitive=0|1, subdir=0|1, regex=0|1        set a check box
//   start, close      press the button
//   escape            press Esc in the focused control
//   closewindow       close the window as its title bar's close button does
//   dump              print the controls' contents
// A find text "fault:NAME" makes the fault inside the job. Every message box
// is printed ("BOX<tab>caption<tab>text") and answered. The program gives up
// with exit code 70 after 20 seconds. QM_STARTFAULT=NAME makes a fault during
// start-up; it is taken out of the environment first, so that the copy that
// shows the report does not make it again.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "app/main_window_qt.h"
#include "app/program_qt.h"
#include "app/qt_tests/fault_job_qt.h"
#include "app/validate.h"

namespace {

QStringList gSteps;
bool gAnswerYes = true;

QString Escaped(QString text) {
  return text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

void Print(const QString& line) {
  std::fputs(line.toUtf8().append('\n').constData(), stdout);
  std::fflush(stdout);
}

void AnswerBox(QMessageBox* box) {
  Print(QStringLiteral("BOX\t%1\t%2").arg(box->windowTitle(), Escaped(box->text())));
  QAbstractButton* button = box->button(gAnswerYes ? QMessageBox::Yes : QMessageBox::No);
  if (button == nullptr) button = box->button(QMessageBox::Ok);
  button->click();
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

void Press(QWidget* button) {
  QMetaObject::invokeMethod(static_cast<QPushButton*>(button), &QPushButton::click,
                            Qt::QueuedConnection);
}

void RunStep(MainWindow* window, const QString& step) {
  const QString name = step.section(QLatin1Char('='), 0, 0);
  const QString value =
      step.section(QLatin1Char('='), 1).replace(QLatin1String("\\n"), QLatin1String("\n"));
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
  if (name == QLatin1String("start")) Press(window->Control(IDOK));
  if (name == QLatin1String("close")) Press(window->Control(IDCANCEL));
  if (name == QLatin1String("dump")) Dump(window);
  if (name == QLatin1String("escape")) {
    QCoreApplication::postEvent(window->focusWidget(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  }
  if (name == QLatin1String("closewindow")) {
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
  }
}

void Poll() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
    AnswerBox(box);
    return;
  }
  if (QApplication::activeModalWidget() != nullptr || gSteps.isEmpty()) return;
  if (gSteps.first().startsWith(QLatin1String("answer="))) {
    gAnswerYes = gSteps.takeFirst() == QLatin1String("answer=yes");
    return;
  }
  if (MainWindow* window = FindMainWindow()) RunStep(window, gSteps.takeFirst());
}

void StartAutopilot() {
  gSteps = qEnvironmentVariable("QM_AUTOPILOT").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  while (!gSteps.isEmpty() && gSteps.first().startsWith(QLatin1String("answer="))) {
    gAnswerYes = gSteps.takeFirst() == QLatin1String("answer=yes");
  }
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, Poll);
  poll->start(10);
  QTimer::singleShot(20000, [] {
    Print(QStringLiteral("TIMEOUT"));
    _exit(70);
  });
  SetReplaceJobRunner(RunJobOrFault);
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
