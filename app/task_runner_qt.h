// Runs one task of the desktop program at a time on the job's thread, and
// tells the window of its progress a few times a second (never more often:
// the job must not pay for the display) and of its end. A request to end
// the process (SIGINT, SIGTERM, SIGHUP) that comes meanwhile cancels the
// task; once it has finished, the process ends as the request would have
// ended it.
#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <thread>

#include "app/desktop_task.h"

class TaskRunner : public QObject {
  Q_OBJECT

 public:
  explicit TaskRunner(QObject* parent);
  // A task still running is cancelled and waited for.
  ~TaskRunner() override;

  void Start(std::unique_ptr<DesktopTask> task);
  bool Running() const { return thread_.joinable(); }
  void Cancel();
  // Once finished was emitted: the task, for its report.
  std::unique_ptr<DesktopTask> TakeFinished() { return std::move(task_); }

 signals:
  void progressed(const TaskProgress& progress);
  void finished();

 private:
  void Poll();
  void OnThreadDone();
  void EndInterrupts();

  std::unique_ptr<DesktopTask> task_;
  std::thread thread_;
  QTimer poll_;
  bool cancelRequested_ = false;
};
