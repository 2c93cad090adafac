// The main window of the Qt front end: the 14 controls of the Windows dialog
// with its labels, mnemonics, tab order and keyboard rules, over the one
// Settings record, and what the Linux program adds: Regular expression under
// Case Sensitive (the mask's row and those below it one row lower), Preview
// beside Start, Undo last job, and the progress of the job, which runs off
// the window's thread.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/types.h"
#include "engine/job.h"
#include "journal/job_list.h"

inline constexpr char kProgramTitle[] = "Quillmend";

// The Start and Close buttons carry the ids of the dialog's OK and Cancel.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// The controls the Linux window adds to the dialog's.
inline constexpr int IDC_REGEX = 22;
inline constexpr int IDC_PREVIEW = 40;
inline constexpr int IDC_UNDO = 41;
inline constexpr int IDC_PROGRESS = 42;
inline constexpr int IDC_COUNTS = 43;
inline constexpr int IDC_FOLDER = 44;
// The progress display, shown only while a task runs.
inline constexpr int kProgressControls[] = {IDC_PROGRESS, IDC_COUNTS, IDC_FOLDER};

class DesktopTask;
class TaskRunner;
struct TaskProgress;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows settings in the controls; the window updates settings itself, on
  // Start and Preview (all six fields) and after a folder was picked (path).
  explicit MainWindow(Settings& settings);
  ~MainWindow() override;

  // The control with a dialog control id (IDC_FIND, IDOK, ...), or null.
  QWidget* Control(int id) const;

  // Takes back jobs that did not finish, in this order, as the first thing
  // the window does: its controls wait for it.
  void StartRecovery(std::vector<JobInfo> jobs);
  // A job, preview's job, undo or recovery runs.
  bool TaskRunning() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateControls();
  void ShowSettings();
  void CopyControlsToSettings();
  std::optional<JobOptions> TakeInputs();
  void OnStart();
  void OnPreview();
  void OnUndo();
  void OnBrowse();
  void ShowMessage(const QString& text);
  bool Ask(const QString& question);
  void ReturnFromModal();

  void StartTask(std::unique_ptr<DesktopTask> task);
  void CancelTask();
  void ShowProgress(const TaskProgress& progress);
  void OnTaskFinished();
  std::unique_ptr<DesktopTask> EndTask();
  void ShowBusy(bool busy);
  void RefreshUndo();

  Settings& settings_;
  TaskRunner* runner_;
  QWidget* focusBeforeTask_ = nullptr;
  bool asking_ = false;  // the question of a close during a task is open
  bool finishedWhileAsking_ = false;
  bool closeAfterTask_ = false;  // the close was answered Yes: close once the task has ended
};
