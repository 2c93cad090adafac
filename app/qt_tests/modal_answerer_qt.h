// Answers the next modal window of this process (a message box, the folder
// picker) by polling, as a user would: every 10 ms, for at most 5 seconds.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

class ModalAnswerer : public QObject {
 public:
  // act receives the modal window once it is shown and must close it.
  explicit ModalAnswerer(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
    timer_.start(10);
  }

  bool answered() const { return answered_; }
  bool timedOut() const { return timedOut_; }
  QString title() const { return title_; }
  QString text() const { return text_; }

 private:
  void Poll() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer_.stop();
      title_ = modal->windowTitle();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) text_ = box->text();
      answered_ = true;
      act_(modal);
    } else if (++polls_ > 500) {
      timer_.stop();
      timedOut_ = true;
    }
  }

  std::function<void(QWidget*)> act_;
  QTimer timer_;
  int polls_ = 0;
  bool answered_ = false;
  bool timedOut_ = false;
  QString title_;
  QString text_;
};

// Presses the box's OK button.
inline void PressOk(QWidget* modal) {
  static_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
}
