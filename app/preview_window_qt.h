// The preview window ("Quillmend: preview"): the job the main window's
// inputs describe, run as a dry run on the job's thread, whose files that
// would change fill a list while the walk goes on; the diff of the selected
// file; "Save as patch..." for the whole patch; "Replace all" to run the job
// on the files as they were previewed. Escape and Close write nothing.
#pragma once

#include <QDialog>
#include <memory>

#include "app/preview_list.h"
#include "engine/job.h"

class DiffView;
class PreviewModel;
class QLabel;
class QPushButton;
class QTableView;
class TaskRunner;
struct TaskProgress;

class PreviewWindow : public QDialog {
  Q_OBJECT

 public:
  PreviewWindow(JobOptions options, QWidget* parent);
  ~PreviewWindow() override;

  // After "Replace all" (the dialog accepted): the files as they were
  // previewed.
  std::shared_ptr<const PreviewList> List() const { return list_; }
  // The preview's job has ended, every file searched.
  bool Previewed() const { return previewed_; }

 public slots:
  // Escape and Close: a task that runs is cancelled first.
  void reject() override;

 private:
  void CreateControls();
  void ShowNewFiles();
  void OnProgress(const TaskProgress& progress);
  void OnFinished();
  void ShowSelected();
  void OnSaveAsPatch();
  void EnableButtons();

  JobOptions options_;
  std::shared_ptr<PreviewList> list_;
  TaskRunner* runner_;
  PreviewModel* model_ = nullptr;
  QTableView* files_ = nullptr;
  DiffView* diff_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* replaceAll_ = nullptr;
  bool previewed_ = false;
  bool saving_ = false;
  QString previewSummary_;
};
