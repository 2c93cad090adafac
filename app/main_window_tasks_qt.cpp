// The main window's work off its thread: the job of Start, the preview, the
// undo of the last job and the recovery at start, one at a time, with the
// progress display and the report after each.
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/desktop_job.h"
#include "app/desktop_journal.h"
#include "app/job_questions.h"
#include "app/main_window_qt.h"
#include "app/preview_window_qt.h"
#include "app/task_runner_qt.h"
#include "app/undo_task.h"
#include "app/validate.h"

namespace {

// The controls that take input; all but the Start button, which is Cancel
// while a task runs, wait for the task.
constexpr int kInputControls[] = {IDC_FIND, IDC_REPLACE, IDC_CASESENSITIVE, IDC_REGEX,
                                  IDC_PATH, IDC_BROWSE,  IDC_SUBDIR,        IDC_MASK,
                                  IDCANCEL, IDC_PREVIEW, IDC_UNDO};

const char kStartText[] = "&Start";
const char kCancelText[] = "Cancel";

}  // namespace

bool MainWindow::TaskRunning() const {
  return runner_->Running();
}

// Start and Preview copy the controls into Settings and check them first:
// the job they describe, or none once a message said why not. A pattern or
// template that cannot serve is told before any file is touched.
std::optional<JobOptions> MainWindow::TakeInputs() {
  CopyControlsToSettings();
  const ValidationResult check = ValidateInputs(settings_);
  if (!check.ok) {
    ShowMessage(QString::fromUtf8(check.message));
    Control(check.focusControl)->setFocus();
    return std::nullopt;
  }
  DesktopPatternCheck pattern = CheckDesktopPattern(settings_);
  if (!pattern.problem.empty()) {
    ShowMessage(QString::fromUtf8(pattern.problem));
    Control(pattern.inReplace ? IDC_REPLACE : IDC_FIND)->setFocus();
    return std::nullopt;
  }
  return DesktopJobOptions(settings_, std::move(pattern.pattern));
}

void MainWindow::OnStart() {
  if (TaskRunning()) {
    CancelTask();
    return;
  }
  std::optional<JobOptions> options = TakeInputs();
  if (!options) return;
  StartTask(std::make_unique<DesktopJob>(
      DesktopJobSetup{std::move(*options), DesktopJournal(), nullptr, nullptr}));
}

void MainWindow::CancelTask() {
  runner_->Cancel();
}

// "Replace all" in the preview runs this very job on the files as they were
// previewed.
void MainWindow::OnPreview() {
  const std::optional<JobOptions> taken = TakeInputs();
  if (!taken) return;
  const JobOptions& options = *taken;
  std::shared_ptr<const PreviewList> previewed;
  {
    PreviewWindow preview(options, this);
    if (preview.exec() == QDialog::Accepted) previewed = preview.List();
  }
  ReturnFromModal();
  if (previewed) {
    StartTask(std::make_unique<DesktopJob>(
        DesktopJobSetup{options, DesktopJournal(), nullptr, std::move(previewed)}));
  }
}

void MainWindow::OnUndo() {
  const JournalPlace* journal = DesktopJournal();
  if (journal == nullptr) return;
  const std::vector<JobInfo> jobs = ListJobs(journal->folder);
  const JobInfo* last = LastUndoable(jobs);
  if (last == nullptr) {
    RefreshUndo();
    return;
  }
  if (!Ask(QString::fromUtf8(UndoQuestion(*last)))) return;
  StartTask(std::make_unique<UndoTask>(*journal, std::vector<JobInfo>{*last}));
}

void MainWindow::StartRecovery(std::vector<JobInfo> jobs) {
  StartTask(std::make_unique<UndoTask>(*DesktopJournal(), std::move(jobs)));
}

void MainWindow::StartTask(std::unique_ptr<DesktopTask> task) {
  ShowBusy(true);
  runner_->Start(std::move(task));
}

// The folder is cut in its middle when it is too long for its line.
void MainWindow::ShowProgress(const TaskProgress& progress) {
  auto* bar = static_cast<QProgressBar*>(Control(IDC_PROGRESS));
  bar->setMaximum(static_cast<int>(progress.total));
  bar->setValue(static_cast<int>(std::min(progress.done, progress.total)));
  static_cast<QLabel*>(Control(IDC_COUNTS))->setText(QString::fromUtf8(progress.counts));
  auto* folder = static_cast<QLabel*>(Control(IDC_FOLDER));
  folder->setText(folder->fontMetrics().elidedText(QString::fromUtf8(progress.folder),
                                                   Qt::ElideMiddle, folder->width()));
}

void MainWindow::OnTaskFinished() {
  if (asking_) {
    finishedWhileAsking_ = true;
    return;
  }
  const std::unique_ptr<DesktopTask> task = EndTask();
  if (closeAfterTask_) {
    close();
    return;
  }
  ShowMessage(QString::fromUtf8(task->Report()));
}

std::unique_ptr<DesktopTask> MainWindow::EndTask() {
  std::unique_ptr<DesktopTask> task = runner_->TakeFinished();
  ShowBusy(false);
  return task;
}

// While a task runs, only Cancel takes input, and the wait has the busy
// cursor; the focus goes back where it was.
void MainWindow::ShowBusy(bool busy) {
  auto* start = static_cast<QPushButton*>(Control(IDOK));
  start->setText(QString::fromLatin1(busy ? kCancelText : kStartText));
  if (busy) focusBeforeTask_ = focusWidget();
  for (int id : kInputControls) Control(id)->setEnabled(!busy);
  for (int id : kProgressControls) Control(id)->setVisible(busy);
  if (busy) {
    static_cast<QProgressBar*>(Control(IDC_PROGRESS))->setRange(0, 0);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    start->setFocus();
  } else {
    QApplication::restoreOverrideCursor();
    RefreshUndo();
    if (focusBeforeTask_ != nullptr) focusBeforeTask_->setFocus();
  }
}

void MainWindow::RefreshUndo() {
  const JournalPlace* journal = DesktopJournal();
  const bool undoable =
      journal != nullptr && LastUndoable(ListJobs(journal->folder)) != nullptr && !TaskRunning();
  Control(IDC_UNDO)->setEnabled(undoable);
}

// Closing during a task asks first; Yes cancels the task, and the window
// closes once the file being written is finished.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (!TaskRunning()) {
    event->accept();
    return;
  }
  event->ignore();
  if (asking_) return;
  asking_ = true;
  closeAfterTask_ = Ask(QStringLiteral("A job is running. Cancel it and close the window?"));
  asking_ = false;
  if (closeAfterTask_) CancelTask();
  if (!finishedWhileAsking_) return;
  // The task ended while the question was open: a close from in here would
  // be ignored, so this close goes through instead.
  finishedWhileAsking_ = false;
  if (closeAfterTask_) {
    EndTask();
    event->accept();
    return;
  }
  OnTaskFinished();
}

// Another program (vornalt-cli) may have added a job or taken one back.
void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !TaskRunning()) {
    RefreshUndo();
  }
  QWidget::changeEvent(event);
}
