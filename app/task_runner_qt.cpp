/*
 * Starts a DesktopTask on a guarded thread and polls its progress on a QTimer. The thread queues
 * OnThreadDone back to the object's thread, which joins it, stops the timer and emits the last
 * progress and finished. Interrupts are caught from Start until the task ends.
 */
#include "app/task_runner_qt.h"

#include "app/job_thread.h"
#include "runtime/interrupt.h"

namespace {

// A few times a second: enough to follow, too rare to slow the job.
constexpr int kRefreshMilliseconds = 250;

}  // namespace

TaskRunner::TaskRunner(QObject* parent) : QObject(parent) {
  poll_.setInterval(kRefreshMilliseconds);
  connect(&poll_, &QTimer::timeout, this, &TaskRunner::Poll);
}

TaskRunner::~TaskRunner() {
  if (!Running()) return;
  // Cancelling first keeps join from waiting out the whole job, and joining is needed because a
  // still-joinable std::thread ends the process when destroyed.
  task_->Cancel();
  thread_.join();
  EndInterrupts();
}

void TaskRunner::EndInterrupts() {
  ReleaseInterrupts();
  if (InterruptExitStatus() != 0) EndAsInterrupted();
}

void TaskRunner::Start(std::unique_ptr<DesktopTask> task) {
  task_ = std::move(task);
  cancelRequested_ = false;
  CatchInterrupts();
  DesktopTask* running = task_.get();
  // The thread runs the pointer taken here, not task_, so it does not read the member while the
  // window's thread uses it.
  thread_ = StartGuardedThread([this, running] {
    running->Run();
    // Queued, so the join and the signals run on the object's thread rather than on the job's
    // thread.
    QMetaObject::invokeMethod(this, &TaskRunner::OnThreadDone, Qt::QueuedConnection);
  });
  poll_.start();
  emit progressed(task_->Progress());
}

void TaskRunner::Cancel() {
  if (!Running()) return;
  cancelRequested_ = true;
  task_->Cancel();
}

void TaskRunner::Poll() {
  // cancelRequested_ makes a pending interrupt cancel the task once, not on every tick.
  if (InterruptRequested().load() && !cancelRequested_) Cancel();
  emit progressed(task_->Progress());
}

void TaskRunner::OnThreadDone() {
  thread_.join();
  poll_.stop();
  EndInterrupts();
  emit progressed(task_->Progress());
  emit finished();
}
