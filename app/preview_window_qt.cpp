/*
 * Dialog that runs the job as a preview through a TaskRunner and fills the table from the shared
 * list as progress arrives. It shows the selected file's diff, rebuilt on demand, and can run a
 * PatchTask over the same list through the same runner. The runner's progress and finished signals
 * serve both tasks, and saving_ tells which task they belong to. Replace all only accepts the
 * dialog; the caller then reads List and Previewed.
 */
#include "app/preview_window_qt.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "app/desktop_job.h"
#include "app/diff_view_qt.h"
#include "app/file_diff.h"
#include "app/patch_task.h"
#include "app/preview_model_qt.h"
#include "app/task_runner_qt.h"
#include "engine/tree_walk.h"

namespace {

QPushButton* AddButton(const char* text, const char* name, QBoxLayout* row) {
  auto* button = new QPushButton(QString::fromUtf8(text));
  button->setObjectName(QString::fromLatin1(name));
  // Without autoDefault, a focused button does not become the dialog's default, so Return does not
  // press it.
  button->setAutoDefault(false);
  row->addWidget(button);
  return button;
}

}  // namespace

PreviewWindow::PreviewWindow(JobOptions options, QWidget* parent)
    : QDialog(parent),
      options_(std::move(options)),
      list_(std::make_shared<PreviewList>()),
      runner_(new TaskRunner(this)) {
  setWindowTitle(QStringLiteral("Quillmend: preview"));
  CreateControls();
  connect(runner_, &TaskRunner::progressed, this, &PreviewWindow::OnProgress);
  connect(runner_, &TaskRunner::finished, this, &PreviewWindow::OnFinished);
  EnableButtons();
  // The job starts last, after the signals are connected and the buttons disabled (previewed_ is
  // still false), so no progress or finish is missed.
  runner_->Start(std::make_unique<DesktopJob>(DesktopJobSetup{options_, nullptr, list_, nullptr}));
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  layout->addWidget(status_);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  // The root's length lets the table show each path relative to the job's folder.
  model_ = new PreviewModel(list_, PathsRoot(options_.root).size(), this);
  files_ = new QTableView(splitter);
  files_->setObjectName(QStringLiteral("files"));
  files_->setModel(model_);
  files_->setSelectionBehavior(QAbstractItemView::SelectRows);
  files_->setSelectionMode(QAbstractItemView::SingleSelection);
  files_->verticalHeader()->hide();
  files_->verticalHeader()->setDefaultSectionSize(files_->fontMetrics().height() + 6);
  files_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  files_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  diff_ = new DiffView(splitter);
  diff_->setObjectName(QStringLiteral("diff"));
  splitter->setSizes({340, 620});
  layout->addWidget(splitter, 1);
  connect(files_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &PreviewWindow::ShowSelected);

  auto* row = new QHBoxLayout;
  save_ = AddButton("Save as patch...", "save", row);
  row->addStretch(1);
  replaceAll_ = AddButton("&Replace all", "replaceAll", row);
  QPushButton* close = AddButton("Close", "close", row);
  layout->addLayout(row);
  connect(save_, &QPushButton::clicked, this, &PreviewWindow::OnSaveAsPatch);
  connect(replaceAll_, &QPushButton::clicked, this, &QDialog::accept);
  connect(close, &QPushButton::clicked, this, &PreviewWindow::reject);
  resize(960, 600);
}

// The list grows with each refresh; the first file's diff is shown as soon
// as the file is there.
void PreviewWindow::ShowNewFiles() {
  model_->Grow();
  // Row 0 is selected only when nothing is current, so a row the user picked is kept.
  if (!files_->currentIndex().isValid() && model_->rowCount({}) > 0) files_->selectRow(0);
}

void PreviewWindow::OnProgress(const TaskProgress& progress) {
  // While saving, progress comes from the PatchTask and carries its counts. The list is complete
  // by then, so there is nothing to grow.
  if (saving_) {
    status_->setText(QString::fromUtf8(progress.counts));
    return;
  }
  ShowNewFiles();
  const QString where =
      progress.folder.empty()
          ? QString()
          : QStringLiteral(" in ") + QFile::decodeName(QByteArray::fromStdString(progress.folder));
  status_->setText(
      QStringLiteral("Searching%1: %2").arg(where, QString::fromUtf8(progress.counts)));
}

void PreviewWindow::OnFinished() {
  // The finished task is taken over here and destroyed when the method returns.
  const std::unique_ptr<DesktopTask> task = runner_->TakeFinished();
  if (saving_) {
    saving_ = false;
    status_->setText(previewSummary_);
    EnableButtons();
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), QString::fromUtf8(task->Report()),
                    QMessageBox::Ok, this);
    box.exec();
    return;
  }
  ShowNewFiles();
  // When not saving, the only task started is the DesktopJob from the constructor, so the cast
  // holds. A stopped preview, for example one cancelled, leaves previewed_ false and the buttons
  // off.
  const JobResult& result = static_cast<DesktopJob&>(*task).Result();
  previewed_ = !result.stopped;
  previewSummary_ = QStringLiteral("%1 files searched: %2 files would change, %3 replacements.")
                        .arg(result.counters.filesFound)
                        .arg(result.counters.filesChanged)
                        .arg(result.counters.replacements);
  status_->setText(previewSummary_);
  EnableButtons();
}

void PreviewWindow::ShowSelected() {
  const QModelIndex current = files_->currentIndex();
  if (!current.isValid()) return;
  // The diff is rebuilt from disk each time the selection changes. A file that can no longer give
  // its diff shows the problem as a note.
  const FileDiff diff = DiffOfPreviewed(options_, list_->At(static_cast<size_t>(current.row())));
  if (diff.problem.empty()) {
    diff_->ShowDiff(diff.part);
  } else {
    diff_->ShowNote(QString::fromUtf8(diff.problem));
  }
}

void PreviewWindow::OnSaveAsPatch() {
  const QString target =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save as patch"), QString(),
                                   QStringLiteral("Patches (*.diff *.patch);;All files (*)"));
  // An empty name means the file dialog was cancelled, so nothing starts.
  if (target.isEmpty()) return;
  saving_ = true;
  EnableButtons();
  runner_->Start(
      std::make_unique<PatchTask>(options_, list_, QFile::encodeName(target).toStdString()));
}

void PreviewWindow::EnableButtons() {
  // For example, a preview that ended with zero files listed leaves both buttons disabled.
  const bool ready = previewed_ && !saving_ && model_->rowCount({}) > 0;
  save_->setEnabled(ready);
  replaceAll_->setEnabled(ready);
}

void PreviewWindow::reject() {
  // Whichever task runs, preview or patch, is cancelled before the dialog closes.
  runner_->Cancel();
  QDialog::reject();
}
