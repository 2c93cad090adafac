#include "app/main_window_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/task_runner_qt.h"
#include "app/text_limit_qt.h"
#include "app/validate.h"
#include "common/text.h"

namespace {

enum class Kind : uint8_t { Label, MultiLineEdit, LineEdit, CheckBox, Button, Progress };

struct ControlTemplate {
  int id;  // -1: a label without an id of its own
  Kind kind;
  const char* text;
  int x, y, width, height;  // dialog units
};

// The dialog's template, in its order, which is also the tab order, then
// the controls of the Linux program, in a row of their own below but for
// Preview, which stands beside Start.
constexpr ControlTemplate kControls[] = {
    {-1, Kind::Label, "&Find What:", 7, 9, 56, 8},
    {IDC_FIND, Kind::MultiLineEdit, "", 70, 8, 220, 50},
    {-1, Kind::Label, "&Replace With:", 7, 65, 52, 8},
    {IDC_REPLACE, Kind::MultiLineEdit, "", 70, 64, 220, 50},
    {IDC_CASESENSITIVE, Kind::CheckBox, "&Case Sensitive", 180, 141, 91, 10},
    {IDC_REGEX, Kind::CheckBox, "Regular e&xpression", 180, 153, 100, 10},
    {-1, Kind::Label, "&Path:", 7, 121, 55, 8},
    {IDC_PATH, Kind::LineEdit, "", 70, 122, 171, 14},
    {IDC_BROWSE, Kind::Button, "&Browse...", 244, 122, 45, 14},
    {IDC_SUBDIR, Kind::CheckBox, "&Include Subfolders", 70, 141, 98, 10},
    {-1, Kind::Label, "File &Mask:", 7, 171, 44, 8},
    {IDC_MASK, Kind::LineEdit, "", 70, 170, 220, 14},
    {IDOK, Kind::Button, "&Start", 181, 192, 50, 14},
    {IDCANCEL, Kind::Button, "C&lose", 239, 192, 50, 14},
    {IDC_NOTICE, Kind::Label, "Freeware, without any warranty.", 7, 196, 133, 8},
    {IDC_PREVIEW, Kind::Button, "Pre&view", 143, 192, 34, 14},
    {IDC_UNDO, Kind::Button, "&Undo last job", 7, 210, 56, 14},
    {IDC_PROGRESS, Kind::Progress, "", 70, 212, 220, 10},
    {IDC_COUNTS, Kind::Label, "", 70, 226, 220, 8},
    {IDC_FOLDER, Kind::Label, "", 70, 236, 220, 8},
};

// The Windows dialog's frame, one row taller for Regular expression and
// three taller for the Linux program's buttons and progress.
constexpr int kDialogX = 51, kDialogY = 34, kDialogWidth = 297, kDialogHeight = 250;

// Pixels per 4 horizontal and per 8 vertical dialog units: the font's
// average character width and its height, as a dialog manager measures them.
struct BaseUnits {
  int x;
  int y;
};

BaseUnits MeasureBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabet = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(alphabet / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int value, int numerator, int denominator) {
  return (value * numerator + denominator / 2) / denominator;
}

// Each value is converted on its own, as the dialog manager does.
QRect ToPixels(const BaseUnits& units, int x, int y, int width, int height) {
  return QRect(MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(width, units.x, 4),
               MulDiv(height, units.y, 8));
}

QString TextOf(std::span<const char> field) {
  return QString::fromUtf8(field.data(), TextLength(field));
}

// The box's text as UTF-8 into field, cut between characters to its capacity.
void StoreText(const QString& text, std::span<char> field) {
  const QString fitting = text.first(FitUtf8Prefix(text, field.size() - 1));
  const QByteArray bytes = fitting.toUtf8();
  TextAssign(std::span<const char>(bytes.constData(), bytes.size() + 1), field);
}

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent) {
  const QString text = QString::fromUtf8(control.text);
  switch (control.kind) {
    case Kind::Label:
      return new QLabel(text, parent);
    case Kind::MultiLineEdit: {
      auto* box = new QPlainTextEdit(parent);
      box->setLineWrapMode(QPlainTextEdit::NoWrap);
      box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      box->setTabChangesFocus(true);
      LimitTextBytes(box, kTextChars);
      return box;
    }
    case Kind::LineEdit: {
      auto* box = new QLineEdit(parent);
      LimitTextBytes(box, control.id == IDC_PATH ? kFolderChars : kPathChars);
      return box;
    }
    case Kind::CheckBox:
      return new QCheckBox(text, parent);
    case Kind::Button:
      return new QPushButton(text, parent);
    case Kind::Progress:
      return new QProgressBar(parent);
  }
  return nullptr;
}

}  // namespace

MainWindow::MainWindow(Settings& settings)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      settings_(settings),
      runner_(new TaskRunner(this)) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QString::fromLatin1(kProgramTitle));
  const QIcon icon(QStringLiteral(":/vornalt.ico"));
  if (!icon.isNull()) setWindowIcon(icon);
  CreateControls();
  ShowSettings();
  for (int id : kProgressControls) Control(id)->hide();
  connect(runner_, &TaskRunner::progressed, this, &MainWindow::ShowProgress);
  connect(runner_, &TaskRunner::finished, this, &MainWindow::OnTaskFinished);
  RefreshUndo();
  Control(IDC_FIND)->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls() {
  const BaseUnits units = MeasureBaseUnits(font());
  const QRect frame = ToPixels(units, kDialogX, kDialogY, kDialogWidth, kDialogHeight);
  setFixedSize(frame.size());
  move(frame.topLeft());

  QLabel* pendingLabel = nullptr;
  QWidget* previousTabStop = nullptr;
  for (const ControlTemplate& control : kControls) {
    QWidget* widget = CreateControl(control, this);
    widget->setGeometry(ToPixels(units, control.x, control.y, control.width, control.height));
    widget->setProperty("controlId", control.id);
    if (control.kind == Kind::Progress) continue;
    if (control.kind == Kind::Label) {
      // A label's mnemonic goes to the next control in template order that is a tab stop.
      pendingLabel = static_cast<QLabel*>(widget);
      pendingLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      continue;
    }
    if (pendingLabel != nullptr) pendingLabel->setBuddy(widget);
    pendingLabel = nullptr;
    if (previousTabStop != nullptr) setTabOrder(previousTabStop, widget);
    previousTabStop = widget;
    if (control.id == IDOK) {
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this, &MainWindow::OnStart);
    } else if (control.id == IDCANCEL) {
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this, &QWidget::close);
    } else if (control.id == IDC_BROWSE) {
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
              &MainWindow::OnBrowse);
    } else if (control.id == IDC_PREVIEW) {
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
              &MainWindow::OnPreview);
    } else if (control.id == IDC_UNDO) {
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this, &MainWindow::OnUndo);
    }
  }
}

QWidget* MainWindow::Control(int id) const {
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->property("controlId").toInt() == id) return child;
  }
  return nullptr;
}

void MainWindow::ShowSettings() {
  static_cast<QCheckBox*>(Control(IDC_CASESENSITIVE))->setChecked(settings_.casesensitive != 0);
  static_cast<QCheckBox*>(Control(IDC_SUBDIR))->setChecked(settings_.subdir != 0);
  static_cast<QCheckBox*>(Control(IDC_REGEX))->setChecked(settings_.regex != 0);
  static_cast<QPlainTextEdit*>(Control(IDC_FIND))->setPlainText(TextOf(settings_.find));
  static_cast<QPlainTextEdit*>(Control(IDC_REPLACE))->setPlainText(TextOf(settings_.replace));
  static_cast<QLineEdit*>(Control(IDC_PATH))->setText(TextOf(settings_.path));
  static_cast<QLineEdit*>(Control(IDC_MASK))->setText(TextOf(settings_.mask));
}

// Line breaks of the two boxes of several lines arrive as LF, the line break
// of the text files on this system.
void MainWindow::CopyControlsToSettings() {
  StoreText(static_cast<QPlainTextEdit*>(Control(IDC_FIND))->toPlainText(), settings_.find);
  StoreText(static_cast<QPlainTextEdit*>(Control(IDC_REPLACE))->toPlainText(), settings_.replace);
  StoreText(static_cast<QLineEdit*>(Control(IDC_PATH))->text(), settings_.path);
  StoreText(static_cast<QLineEdit*>(Control(IDC_MASK))->text(), settings_.mask);
  settings_.casesensitive = static_cast<QCheckBox*>(Control(IDC_CASESENSITIVE))->isChecked();
  settings_.subdir = static_cast<QCheckBox*>(Control(IDC_SUBDIR))->isChecked();
  settings_.regex = static_cast<QCheckBox*>(Control(IDC_REGEX))->isChecked();
}

// Only folders can be chosen; none is preselected. A path that does not fit
// the field is treated as a cancel: cut short, it would name another folder.
void MainWindow::OnBrowse() {
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select a folder:"),
                                                           QString(), QFileDialog::ShowDirsOnly);
  ReturnFromModal();
  if (folder.isEmpty()) return;
  const QByteArray bytes = QFile::encodeName(folder);
  if (bytes.size() > static_cast<qsizetype>(kFolderChars)) return;
  TextAssign(std::span<const char>(bytes.constData(), bytes.size() + 1), settings_.path);
  static_cast<QLineEdit*>(Control(IDC_PATH))->setText(folder);
}

void MainWindow::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProgramTitle), text, QMessageBox::Ok,
                  this);
  box.exec();
  ReturnFromModal();
}

// Yes is the default answer.
bool MainWindow::Ask(const QString& question) {
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kProgramTitle), question,
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::Yes);
  const bool yes = box.exec() == QMessageBox::Yes;
  ReturnFromModal();
  return yes;
}

// The owner of a closed message box or picker becomes the active window
// again, as it does under a dialog manager, whatever the window manager does.
void MainWindow::ReturnFromModal() {
  activateWindow();
}

// Enter starts the job, or presses the push button that has the focus; the
// two boxes of several lines take Enter as a line break before it gets here.
// Esc closes, as the title bar's close button does, and cancels a task that
// runs.
void MainWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
        button->click();
      } else if (!TaskRunning()) {
        OnStart();
      }
      return;
    case Qt::Key_Escape:
      if (TaskRunning()) {
        CancelTask();
      } else {
        close();
      }
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}
