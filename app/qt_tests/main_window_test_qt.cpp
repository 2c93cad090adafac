// The Qt window in this process, on real temporary folders: controls, layout,
// keyboard, limits, validation, the job with its report, the folder picker.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "app/desktop_job.h"
#include "app/main_window_qt.h"
#include "app/preview_window_qt.h"
#include "app/qt_tests/file_test_support_qt.h"
#include "app/qt_tests/modal_answerer_qt.h"
#include "app/startup.h"
#include "app/validate.h"
#include "common/text.h"

namespace {

// Converts a fixed-size settings field to a QString, reading only the length that TextLength
// reports as UTF-8, so bytes after the text's end in the buffer never reach the comparison.
QString TextOf(std::span<const char> field) {
  return QString::fromUtf8(field.data(), TextLength(field));
}

// Cursor shape seen by NoteCursor; -1 means either no override cursor was set or the hook never
// ran, and jobAndReport resets it to -1 before the job.
int gCursorDuringJob = -1;

// The cursor stays as the window set it until the job has ended.
void NoteCursor(const JobOptions&) {
  // Registered as the job's start hook, so it reads the override cursor while the job is under
  // way; a missing override cursor is recorded as -1, which cannot equal Qt::BusyCursor.
  gCursorDuringJob = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1;
}

}  // namespace

// Each slot gets a fresh window built from settings_ in init and destroyed in cleanup, plus a
// fresh temporary tree. Only config_ and the environment variable set in initTestCase last for the
// whole run.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // The window is built from this object, and after Start the slots read the copied fields back
  // from it, so the window writes into this same Settings.
  Settings settings_{};
  std::unique_ptr<MainWindow> window_;
  // Held by pointer so that init can give every slot an empty folder and cleanup can remove it
  // after the window is gone.
  std::unique_ptr<QTemporaryDir> tree_;
  // Lives for the whole run so the picker's history has one place for every slot.
  QTemporaryDir config_;

  // These casts take the control's type from its id without checking; controlsTextsAndPlaces is
  // the slot that compares each control's class name.
  QPlainTextEdit* Find() { return static_cast<QPlainTextEdit*>(window_->Control(IDC_FIND)); }
  QPlainTextEdit* Replace() { return static_cast<QPlainTextEdit*>(window_->Control(IDC_REPLACE)); }
  QLineEdit* Path() { return static_cast<QLineEdit*>(window_->Control(IDC_PATH)); }
  QLineEdit* Mask() { return static_cast<QLineEdit*>(window_->Control(IDC_MASK)); }
  QCheckBox* Check(int id) { return static_cast<QCheckBox*>(window_->Control(id)); }
  QPushButton* Button(int id) { return static_cast<QPushButton*>(window_->Control(id)); }
  int FocusId() {
    QWidget* focus = QApplication::focusWidget();
    // A widget without a "controlId" property gives an invalid QVariant, whose toInt is 0, the
    // same value as no focus at all, so 0 never matches a real id.
    return focus ? focus->property("controlId").toInt() : 0;
  }

  // Runs action, which must bring up one message box; answers it with OK
  // and returns the answerer with what the box said.
  std::unique_ptr<ModalAnswerer> ExpectBox(const std::function<void()>& action) {
    // The answerer has to exist before action runs, because action may enter the box's modal loop
    // and not return until the box closes; the answerer's timer fires inside that loop.
    auto answerer = std::make_unique<ModalAnswerer>(PressOk);
    action();
    // QTRY_VERIFY returns from the enclosing function on failure, which this value-returning
    // method cannot do, so it runs in a void lambda. It waits until the box was answered or the
    // answerer gave up after its 500 polls.
    [&] { QTRY_VERIFY(answerer->answered() || answerer->timedOut()); }();
    // On a timeout, title and text stay empty, so the caller's comparison of the message is what
    // fails.
    return answerer;
  }

 private slots:
  // The folder picker keeps its history in the user's configuration.
  void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }

  // Settings go back to their defaults before every slot, so a slot that changed a field or flag
  // does not leak into the next one.
  void init() {
    SetDefaultSettings(settings_);
    settings_.acceptconditions = 1;
    tree_ = std::make_unique<QTemporaryDir>();
    window_ = std::make_unique<MainWindow>(settings_);
    window_->show();
    // Key clicks go to the active window, so every slot starts only once the window has been
    // activated.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  void cleanup() {
    // The window is destroyed before its folder is removed, and the hooks are cleared so a later
    // slot's job runs without this slot's callbacks.
    window_.reset();
    tree_.reset();
    SetJobTestHooks({});
  }

  void showsSettingsAtStart() {
    // The window made in init has already read the defaults, so this slot destroys it and builds a
    // new one after changing the settings.
    window_.reset();
    TextAssign("one\ntwo", settings_.find);
    TextAssign("three", settings_.replace);
    TextAssign("/some/where", settings_.path);
    TextAssign("*.txt", settings_.mask);
    settings_.casesensitive = 1;
    settings_.regex = 1;
    window_ = std::make_unique<MainWindow>(settings_);
    QCOMPARE(Find()->toPlainText(), QStringLiteral("one\ntwo"));
    QCOMPARE(Replace()->toPlainText(), QStringLiteral("three"));
    QCOMPARE(Path()->text(), QStringLiteral("/some/where"));
    QCOMPARE(Mask()->text(), QStringLiteral("*.txt"));
    QVERIFY(Check(IDC_CASESENSITIVE)->isChecked());
    // Subfolders is left at its default, and that default must show as unchecked.
    QVERIFY(!Check(IDC_SUBDIR)->isChecked());
    QVERIFY(Check(IDC_REGEX)->isChecked());
  }

  // The index column is the control's position among the window's direct children. The lambda
  // numbers the rows as they are added, so the rows must stay in the order in which the window
  // creates its controls.
  void controlsTextsAndPlaces_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("dialogUnits");
    int i = 0;
    auto row = [&](const char* tag, const char* className, const char* text, QRect rect) {
      QTest::newRow(tag) << i++ << QString::fromLatin1(className) << QString::fromLatin1(text)
                         << rect;
    };
    row("find label", "QLabel", "&Find What:", QRect(7, 9, 56, 8));
    row("find", "QPlainTextEdit", "", QRect(70, 8, 220, 50));
    row("replace label", "QLabel", "&Replace With:", QRect(7, 65, 52, 8));
    row("replace", "QPlainTextEdit", "", QRect(70, 64, 220, 50));
    row("case", "QCheckBox", "&Case Sensitive", QRect(180, 141, 91, 10));
    row("regex", "QCheckBox", "Regular e&xpression", QRect(180, 153, 100, 10));
    row("path label", "QLabel", "&Path:", QRect(7, 121, 55, 8));
    row("path", "QLineEdit", "", QRect(70, 122, 171, 14));
    row("browse", "QPushButton", "&Browse...", QRect(244, 122, 45, 14));
    row("subdir", "QCheckBox", "&Include Subfolders", QRect(70, 141, 98, 10));
    row("mask label", "QLabel", "File &Mask:", QRect(7, 171, 44, 8));
    row("mask", "QLineEdit", "*.*", QRect(70, 170, 220, 14));
    row("start", "QPushButton", "&Start", QRect(181, 192, 50, 14));
    row("close", "QPushButton", "C&lose", QRect(239, 192, 50, 14));
    row("notice", "QLabel", "Freeware, without any warranty.", QRect(7, 196, 133, 8));
    row("preview", "QPushButton", "Pre&view", QRect(143, 192, 34, 14));
    row("undo", "QPushButton", "&Undo last job", QRect(7, 210, 56, 14));
    row("progress", "QProgressBar", "", QRect(70, 212, 220, 10));
    row("counts", "QLabel", "", QRect(70, 226, 220, 8));
    row("folder", "QLabel", "", QRect(70, 236, 220, 8));
  }

  // Dialog units are a quarter of the font's average character width and an
  // eighth of its height, the average taken over the 52 letters. The window
  // grows by a row for the Linux program's controls; the dialog's keep their
  // places.
  void controlsTextsAndPlaces() {
    QFETCH(int, index);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(QRect, dialogUnits);
    const QFontMetrics metrics(window_->font());
    // The advance of the 52 letters divided by 26 is twice the average width, and (n + 1) / 2
    // rounds it to the nearest pixel. For example, an advance of 364 gives 364 / 26 = 14, then (14
    // + 1) / 2 = 7.
    const int unitX = (metrics.horizontalAdvance(
                           QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                           26 +
                       1) /
                      2;
    const int unitY = metrics.height();
    // Both conversions round to the nearest pixel. With unitX 7, the width 297 gives (2079 + 2) /
    // 4 = 520; with a font height of 16, the height 250 gives (4000 + 4) / 8 = 500.
    auto toX = [&](int x) { return (x * unitX + 2) / 4; };
    auto toY = [&](int y) { return (y * unitY + 4) / 8; };

    QCOMPARE(window_->windowTitle(), QStringLiteral("Quillmend"));
    QCOMPARE(window_->size(), QSize(toX(297), toY(250)));
    const QList<QWidget*> controls =
        window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Twenty children, one for each data row, so an added or removed control shifts every index
    // after it.
    QCOMPARE(controls.size(), 20);
    QWidget* control = controls[index];
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    const QRect expected(toX(dialogUnits.x()), toY(dialogUnits.y()), toX(dialogUnits.width()),
                         toY(dialogUnits.height()));
    QCOMPARE(control->geometry(), expected);
    QString shown;
    // QAbstractButton covers both the push buttons and the check boxes. The progress bar matches
    // none of these casts, so its expected text is the empty string.
    if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) shown = button->text();
    if (auto* line = qobject_cast<QLineEdit*>(control)) shown = line->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(control)) shown = box->toPlainText();
    QCOMPARE(shown, text);
  }

  void windowCannotBeResizedOrMaximised() {
    // The window cannot be resized because its minimum and maximum sizes are equal.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(window_->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!window_->windowIcon().isNull());
  }

  // Case Sensitive and Regular expression stand fifth and sixth, before the
  // path box below them; the Linux program's buttons come after the
  // dialog's (Undo last job, disabled with nothing to undo, is skipped).
  void tabFollowsTemplateOrder() {
    // FIND appears again at the end to check that Tab wraps around. The backward walk then starts
    // from that wrapped FIND at index count - 2, expecting PREVIEW first and ending on the first
    // FIND.
    const int order[] = {IDC_FIND, IDC_REPLACE, IDC_CASESENSITIVE, IDC_REGEX,
                         IDC_PATH, IDC_BROWSE,  IDC_SUBDIR,        IDC_MASK,
                         IDOK,     IDCANCEL,    IDC_PREVIEW,       IDC_FIND};
    // Undo last job is disabled because there is nothing to undo, which is why it has no place in
    // the order above.
    QVERIFY(!window_->Control(IDC_UNDO)->isEnabled());
    QCOMPARE(FocusId(), IDC_FIND);
    const int count = static_cast<int>(std::size(order));
    for (int i = 1; i < count; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(FocusId(), order[i]);
    }
    for (int i = count - 2; i >= 0; --i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(FocusId(), order[i]);
    }
  }

  void mnemonicsMoveTheFocus_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focus");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << IDC_FIND;
    QTest::newRow("Alt+R") << int(Qt::Key_R) << IDC_REPLACE;
    QTest::newRow("Alt+P") << int(Qt::Key_P) << IDC_PATH;
    QTest::newRow("Alt+M") << int(Qt::Key_M) << IDC_MASK;
    QTest::newRow("Alt+C") << int(Qt::Key_C) << IDC_CASESENSITIVE;
    QTest::newRow("Alt+I") << int(Qt::Key_I) << IDC_SUBDIR;
    QTest::newRow("Alt+X") << int(Qt::Key_X) << IDC_REGEX;
  }

  void mnemonicsMoveTheFocus() {
    QFETCH(int, key);
    QFETCH(int, focus);
    // Focus starts on Mask so every mnemonic has to move it; for Alt+M itself, focus starts on
    // Find instead, so the move can still be seen.
    Mask()->setFocus();
    if (focus == IDC_MASK) Find()->setFocus();
    QTest::keyClick(window_.get(), Qt::Key(key), Qt::AltModifier);
    QTRY_COMPARE(FocusId(), focus);
    // A check box's mnemonic also toggles it, so the box, unchecked by default, must now be
    // checked; QTRY waits for the key event to be handled.
    if (focus == IDC_CASESENSITIVE || focus == IDC_SUBDIR || focus == IDC_REGEX) {
      QTRY_VERIFY(Check(focus)->isChecked());
    }
  }

  void mnemonicsPressTheButtons() {
    // With the find box empty, Start fails its first check and shows a box instead of running a
    // job.
    auto start = ExpectBox([&] { QTest::keyClick(window_.get(), Qt::Key_S, Qt::AltModifier); });
    QCOMPARE(start->text(), QStringLiteral("Enter find string."));
    // Each box takes the activation, so the window has to be active again before the next key
    // click can reach it.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // Preview checks the inputs as Start does.
    auto preview = ExpectBox([&] { QTest::keyClick(window_.get(), Qt::Key_V, Qt::AltModifier); });
    QCOMPARE(preview->text(), QStringLiteral("Enter find string."));
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // The picker is rejected, so the path box and the settings keep what they had.
    ModalAnswerer picker([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    QTest::keyClick(window_.get(), Qt::Key_B, Qt::AltModifier);
    QTRY_VERIFY(picker.answered());
    QCOMPARE(picker.title(), QStringLiteral("Select a folder:"));
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_L, Qt::AltModifier);
    // Alt+L presses Close, which hides the window.
    QTRY_VERIFY(!window_->isVisible());
  }

  // In the two block boxes, both Return and the keypad Enter insert a line break and do not start
  // the job; the window stays open.
  void enterInTheBlockBoxesIsALineBreak() {
    QTest::keyClicks(Find(), QStringLiteral("a"));
    QTest::keyClick(Find(), Qt::Key_Return);
    QTest::keyClicks(Find(), QStringLiteral("b"));
    QCOMPARE(Find()->toPlainText(), QStringLiteral("a\nb"));
    Replace()->setFocus();
    QTest::keyClick(Replace(), Qt::Key_Enter);
    QCOMPARE(Replace()->toPlainText(), QStringLiteral("\n"));
    QVERIFY(window_->isVisible());
  }

  // Every row here is a control where Enter acts as Start. With the find box empty, each of them
  // produces the same validation box.
  void enterElsewhereIsStart_data() {
    QTest::addColumn<int>("control");
    QTest::newRow("path") << IDC_PATH;
    QTest::newRow("mask") << IDC_MASK;
    QTest::newRow("case sensitive") << IDC_CASESENSITIVE;
    QTest::newRow("subfolders") << IDC_SUBDIR;
    QTest::newRow("start") << IDOK;
  }

  void enterElsewhereIsStart() {
    QFETCH(int, control);
    window_->Control(control)->setFocus();
    auto box = ExpectBox([&] { QTest::keyClick(window_->Control(control), Qt::Key_Return); });
    QCOMPARE(box->title(), QStringLiteral("Quillmend"));
    QCOMPARE(box->text(), QStringLiteral("Enter find string."));
  }

  // Enter on a focused Browse presses that button and opens the picker, rather than acting as
  // Start.
  void enterOnBrowseOpensThePicker() {
    Button(IDC_BROWSE)->setFocus();
    ModalAnswerer picker([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    QTest::keyClick(Button(IDC_BROWSE), Qt::Key_Return);
    QTRY_VERIFY(picker.answered());
    QCOMPARE(picker.title(), QStringLiteral("Select a folder:"));
  }

  void enterOnCloseAndEscapeClose_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter on Close") << IDCANCEL << int(Qt::Key_Return);
    QTest::newRow("Esc in find") << IDC_FIND << int(Qt::Key_Escape);
    QTest::newRow("Esc in path") << IDC_PATH << int(Qt::Key_Escape);
    QTest::newRow("Esc on Start") << IDOK << int(Qt::Key_Escape);
  }

  void enterOnCloseAndEscapeClose() {
    QFETCH(int, control);
    QFETCH(int, key);
    window_->Control(control)->setFocus();
    QTest::keyClick(window_->Control(control), Qt::Key(key));
    // Closing happens while the key event is handled, so visibility is checked at once, without
    // QTRY.
    QVERIFY(!window_->isVisible());
  }

  // Limits count bytes of UTF-8; what does not fit is cut between characters.
  void typingStopsAtTheLimit() {
    // Find holds at most 2048 bytes, so a box already full of one-byte letters refuses one more
    // letter.
    const QString full(2048, QLatin1Char('a'));
    Find()->setPlainText(full);
    Find()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Find(), QStringLiteral("b"));
    QCOMPARE(Find()->toPlainText(), full);
    Path()->setText(QString(kFolderChars, QLatin1Char('p')));
    QTest::keyClicks(Path(), QStringLiteral("q"));
    QCOMPARE(Path()->text(), QString(kFolderChars, QLatin1Char('p')));
  }

  void pastingIsCutBetweenCharacters_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("selected");  // characters after the cursor that the paste replaces
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    const QString euro = QStringLiteral("\u20AC");      // 3 bytes
    const QString clef = QStringLiteral("\U0001D11E");  // 4 bytes, two UTF-16 units
    QTest::newRow("find, 2 bytes left") << IDC_FIND << 2046 << 0 << "x\u00E9y"
                                        << "x";
    QTest::newRow("find, 3 left, 2-byte") << IDC_FIND << 2045 << 0 << "x\u00E9y"
                                          << "x\u00E9";
    // The selection frees 2 bytes, but the euro sign needs 3, so nothing from the paste is kept.
    QTest::newRow("find, full, 2 selected") << IDC_FIND << 2048 << 2 << euro << "";
    QTest::newRow("replace, clef cut") << IDC_REPLACE << 2045 << 0 << clef << "";
    QTest::newRow("replace, clef fits") << IDC_REPLACE << 2044 << 0 << clef + clef << clef;
    constexpr int kPath = kFolderChars;  // 4096 bytes: the system's limit
    QTest::newRow("path, euro cut") << IDC_PATH << kPath - 2 << 0 << euro << "";
    QTest::newRow("path, euro fits") << IDC_PATH << kPath - 3 << 0 << euro + "z" << euro;
    // A full path with 3 characters selected frees exactly 3 bytes, so the first three letters of
    // the paste are kept.
    QTest::newRow("path, full, 3 selected") << IDC_PATH << kPath << 3 << "abcdef"
                                            << "abc";
    QTest::newRow("mask, plain") << IDC_MASK << 255 << 0 << "abcdefgh"
                                 << "abcde";
  }

  void pastingIsCutBetweenCharacters() {
    QFETCH(int, control);
    QFETCH(int, filled);
    QFETCH(int, selected);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    // The existing text is split around the cursor. The selected characters are taken from the
    // start of "after", which is why expected drops them with mid(selected).
    const QString before(filled / 2, QLatin1Char('<'));
    const QString after(filled - filled / 2, QLatin1Char('>'));
    const QString expected = before + kept + after.mid(selected);
    if (auto* box = qobject_cast<QPlainTextEdit*>(window_->Control(control))) {
      box->setPlainText(before + after);
      QTextCursor cursor = box->textCursor();
      cursor.setPosition(before.size());
      cursor.setPosition(before.size() + selected, QTextCursor::KeepAnchor);
      box->setTextCursor(cursor);
      // Inserting at the selection replaces the selected characters, as a paste does, and then the
      // limit applies.
      box->insertPlainText(pasted);
      QCOMPARE(box->toPlainText(), expected);
    } else {
      auto* line = static_cast<QLineEdit*>(window_->Control(control));
      line->setText(before + after);
      line->setSelection(before.size(), selected);
      line->insert(pasted);
      QCOMPARE(line->text(), expected);
      // The cursor ends right after the part that was kept, not after the whole pasted text.
      QCOMPARE(line->cursorPosition(), before.size() + kept.size());
    }
  }

  // The checks run in the order find, path, mask. Each row fills only the fields before the one
  // that fails, and focus goes to the first empty field.
  void validation_data() {
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "Enter find string." << IDC_FIND;
    QTest::newRow("no path, no mask") << "x"
                                      << ""
                                      << ""
                                      << "Enter or browse for path." << IDC_PATH;
    QTest::newRow("no mask") << "x"
                             << "/tmp"
                             << ""
                             << "Enter file mask, e.g. *.txt." << IDC_MASK;
  }

  void validation() {
    QFETCH(QString, find);
    QFETCH(QString, path);
    QFETCH(QString, mask);
    QFETCH(QString, message);
    QFETCH(int, focus);
    Find()->setPlainText(find);
    Replace()->setPlainText(QStringLiteral("typed"));
    Path()->setText(path);
    Mask()->setText(mask);
    Button(IDOK)->setFocus();
    auto box = ExpectBox([&] { Button(IDOK)->click(); });
    QCOMPARE(box->title(), QStringLiteral("Quillmend"));
    QCOMPARE(box->text(), message);
    // The window's focus widget is set at once. Application focus follows only when the window is
    // active again after the box, hence the QTRY on the next line.
    QCOMPARE(window_->focusWidget(), window_->Control(focus));
    QTRY_COMPARE(FocusId(), focus);
    // The fields are copied before the check and keep what was copied.
    QCOMPARE(TextOf(settings_.find), find);
    QCOMPARE(TextOf(settings_.replace), QStringLiteral("typed"));
    QCOMPARE(TextOf(settings_.mask), mask);
  }

  // A block typed over two lines reaches the job with LF, the line break of
  // the files here; a CR LF file does not hold that block. The job runs off
  // the window's thread, under the busy cursor.
  void jobAndReport() {
    // Tracing the job: a.txt holds the LF block twice and gets 2 replacements; b.txt is searched
    // but its CR LF does not match; c.dat is outside the mask; sub/d.txt matches because Case
    // Sensitive is off. That gives 3 files found and 3 replacements in 2 files.
    const QString root = tree_->path();
    QVERIFY(QDir(root).mkpath(QStringLiteral("sub")));
    WriteFile(root + "/a.txt", "one\ntwo\none\ntwo\n");
    WriteFile(root + "/b.txt", "one\r\ntwo\r\n");
    WriteFile(root + "/c.dat", "one\ntwo\n");
    WriteFile(root + "/sub/d.txt", "ONE\nTWO\n");
    // The start hook records the cursor while the job runs; the later check on overrideCursor
    // shows that the busy cursor is gone again once the report is shown.
    SetJobTestHooks({NoteCursor, nullptr});
    gCursorDuringJob = -1;

    QTest::keyClicks(Find(), QStringLiteral("one"));
    // Return inside the find box adds a line break, so the block is "one\ntwo" as typed.
    QTest::keyClick(Find(), Qt::Key_Return);
    QTest::keyClicks(Find(), QStringLiteral("two"));
    Replace()->setPlainText(QStringLiteral("3"));
    Path()->setText(root);
    Mask()->setText(QStringLiteral("*.txt"));
    Check(IDC_SUBDIR)->setChecked(true);
    auto box = ExpectBox([&] { Button(IDOK)->click(); });

    QCOMPARE(box->title(), QStringLiteral("Quillmend"));
    QCOMPARE(box->text(), QStringLiteral("3 files found.\n3 replacements in 2 files."));
    QCOMPARE(ReadFile(root + "/a.txt"), QByteArray("3\n3\n"));
    QCOMPARE(ReadFile(root + "/b.txt"), QByteArray("one\r\ntwo\r\n"));
    QCOMPARE(ReadFile(root + "/c.dat"), QByteArray("one\ntwo\n"));
    QCOMPARE(ReadFile(root + "/sub/d.txt"), QByteArray("3\n"));
    QCOMPARE(QByteArray(settings_.find), QByteArray("one\ntwo"));
    QCOMPARE(gCursorDuringJob, int(Qt::BusyCursor));
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  // A folder deeper than the Windows program's 260 bytes; '?' is one UTF-8
  // character; a file holding a NUL byte is searched up to it, as ever.
  void jobInADeepFolderWithUtf8Names() {
    QString deep = tree_->path();
    while (deep.size() < 1500) deep += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    QVERIFY(QDir().mkpath(deep));
    WriteFile(deep + QStringLiteral("/\u65E5\u672C\u8A9E.txt"), "one");
    WriteFile(deep + QStringLiteral("/r\u00E9sum\u00E9.txt"), "one");
    WriteFile(deep + QStringLiteral("/abcd.txt"), "one");
    WriteFile(deep + QStringLiteral("/bin.dat"), QByteArray("one\0one", 7));
    Find()->setPlainText(QStringLiteral("one"));
    Replace()->setPlainText(QStringLiteral("3"));
    Path()->setText(deep);
    const struct {
      QString mask;
      QString report;
    } jobs[] = {
        {QStringLiteral("???.txt"), QStringLiteral("1 files found.\n1 replacements in 1 files.")},
        {QStringLiteral("r?sum?.*"), QStringLiteral("1 files found.\n1 replacements in 1 files.")},
        {QStringLiteral("*.dat"), QStringLiteral("1 files found.\n1 replacements in 1 files.")},
    };
    // Each mask is its own job over the same folder, and each report counts only the files that
    // the mask selects.
    for (const auto& job : jobs) {
      Mask()->setText(job.mask);
      auto box = ExpectBox([&] { Button(IDOK)->click(); });
      QCOMPARE(box->text(), job.report);
    }
    // The full deep path was copied into the settings, not cut short.
    QCOMPARE(TextOf(settings_.path), deep);
    QCOMPARE(ReadFile(deep + QStringLiteral("/\u65E5\u672C\u8A9E.txt")), QByteArray("3"));
    QCOMPARE(ReadFile(deep + QStringLiteral("/r\u00E9sum\u00E9.txt")), QByteArray("3"));
    QCOMPARE(ReadFile(deep + QStringLiteral("/abcd.txt")), QByteArray("one"));
    // Only the "one" before the NUL byte is replaced; the copy after it stays, so 7 bytes become
    // 5.
    QCOMPARE(ReadFile(deep + QStringLiteral("/bin.dat")), QByteArray("3\0one", 5));
  }

  // With Regular expression, FIND is a pattern and REPLACE its template.
  void aPatternJob() {
    const QString root = tree_->path();
    WriteFile(root + "/a.txt", "v12 v3\r\nname: ann\r\n");
    Find()->setPlainText(QStringLiteral("v(\\d+)|^name: (\\w+)$"));
    Replace()->setPlainText(QStringLiteral("w$1\\u$2"));
    Path()->setText(root);
    Check(IDC_REGEX)->setChecked(true);
    auto box = ExpectBox([&] { Button(IDOK)->click(); });
    QCOMPARE(box->text(), QStringLiteral("1 files found.\n3 replacements in 1 files."));
    QCOMPARE(ReadFile(root + "/a.txt"), QByteArray("w12 w3\r\nwAnn\r\n"));
    QCOMPARE(settings_.regex, uint8_t{1});
  }

  // The same texts without it are literal blocks.
  void withoutRegularExpressionTheBlockIsLiteral() {
    // Without Regular expression, the brackets and backslash are matched as written, and "$1" is
    // written as two plain characters; "v12" does not match.
    const QString root = tree_->path();
    WriteFile(root + "/a.txt", "v(\\d+) v12");
    Find()->setPlainText(QStringLiteral("v(\\d+)"));
    Replace()->setPlainText(QStringLiteral("$1"));
    Path()->setText(root);
    ExpectBox([&] { Button(IDOK)->click(); });
    QCOMPARE(ReadFile(root + "/a.txt"), QByteArray("$1 v12"));
  }

  // A bad pattern is reported against FIND; a template that refers to a group the pattern does not
  // have is reported against REPLACE. Focus goes to the box at fault.
  void aBadPatternOrTemplateIsShownBeforeAnyFile_data() {
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    QTest::newRow("pattern") << "v("
                             << "x"
                             << "FIND: missing closing parenthesis at offset 2" << IDC_FIND;
    QTest::newRow("group") << "v(\\d)"
                           << "$2"
                           << "REPLACE: there is no group 2 (the pattern has 1)" << IDC_REPLACE;
  }

  void aBadPatternOrTemplateIsShownBeforeAnyFile() {
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(QString, message);
    QFETCH(int, focus);
    const QString root = tree_->path();
    WriteFile(root + "/a.txt", "v1");
    int jobs = 0;
    // The hook counts job starts; a count of zero shows the error was found before any job began,
    // and the file stays unchanged.
    SetJobTestHooks({[&jobs](const JobOptions&) { ++jobs; }, nullptr});
    Find()->setPlainText(find);
    Replace()->setPlainText(replace);
    Path()->setText(root);
    Check(IDC_REGEX)->setChecked(true);
    auto box = ExpectBox([&] { Button(IDOK)->click(); });
    QCOMPARE(box->text(), message);
    QCOMPARE(jobs, 0);
    QTRY_COMPARE(FocusId(), focus);
    QCOMPARE(ReadFile(root + "/a.txt"), QByteArray("v1"));
  }

  // Qt turns a pasted CR LF into one line break; it too reaches Settings as LF.
  void pastedLineBreaksArriveAsLf() {
    // Both the CR LF pair and the lone CR become line breaks.
    Find()->insertPlainText(QStringLiteral("one\r\ntwo\rthree"));
    Path()->setText(tree_->path());
    // The report itself does not matter here; Start is pressed only so that the find text is
    // copied into the settings.
    ExpectBox([&] { Button(IDOK)->click(); });
    QCOMPARE(QByteArray(settings_.find), QByteArray("one\ntwo\nthree"));
  }

  // A folder that does not exist gives a report of zero counts, not an error box.
  void reportOfAFolderThatDoesNotExist() {
    Find()->setPlainText(QStringLiteral("x"));
    Path()->setText(tree_->path() + QStringLiteral("/missing"));
    auto box = ExpectBox([&] { Button(IDOK)->click(); });
    QCOMPARE(box->text(), QStringLiteral("0 files found.\n0 replacements in 0 files."));
  }

  void browseCancelChangesNothing() {
    TextAssign("/kept", settings_.path);
    Path()->setText(QStringLiteral("/typed"));
    ModalAnswerer picker([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    Button(IDC_BROWSE)->click();
    // The click returns only once the picker has closed, since the answerer acts inside its modal
    // loop, so answered is checked at once.
    QVERIFY(picker.answered());
    QCOMPARE(Path()->text(), QStringLiteral("/typed"));
    // A cancel copies nothing into the settings, not even the path typed into the box.
    QCOMPARE(QByteArray(settings_.path), QByteArray("/kept"));
  }

  // The picker offers folders only; the one chosen goes to the box and to
  // Settings at once.
  void browseTakesTheChosenFolder() {
    const QString chosen = tree_->path() + QStringLiteral("/chosen");
    QVERIFY(QDir().mkpath(chosen));
    WriteFile(tree_->path() + "/file.txt", "x");
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    // The dialog's mode and options are recorded before it is accepted, so the checks below see
    // how the window set the picker up.
    ModalAnswerer picker([&](QWidget* modal) {
      auto* dialog = static_cast<QFileDialog*>(modal);
      mode = dialog->fileMode();
      dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
      dialog->setDirectory(tree_->path());
      dialog->selectFile(QStringLiteral("chosen"));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    Button(IDC_BROWSE)->click();
    QVERIFY(picker.answered());
    QCOMPARE(picker.title(), QStringLiteral("Select a folder:"));
    QCOMPARE(mode, QFileDialog::Directory);
    QVERIFY(dirsOnly);
    QCOMPARE(Path()->text(), chosen);
    QCOMPARE(TextOf(settings_.path), chosen);
  }

  // Longer than the Windows program's 260 characters, but well within the
  // system's limit, which the box takes: the whole path is taken. (Cut
  // short, a path would name another folder: one that does not fit is taken
  // as a cancel, but no folder the system can open has a path that long.)
  void browseTakesAPathLongerThanTheWindowsLimit() {
    // The root, plus 200 characters, plus 100 characters gives a path of more than 300 characters,
    // which the next checks rely on.
    const QString deep = tree_->path() + QLatin1Char('/') + QString(200, QLatin1Char('d'));
    const QString chosen = deep + QLatin1Char('/') + QString(100, QLatin1Char('e'));
    QVERIFY(QDir().mkpath(chosen));
    QString selected;
    ModalAnswerer picker([&](QWidget* modal) {
      auto* dialog = static_cast<QFileDialog*>(modal);
      dialog->setDirectory(deep);
      dialog->selectFile(QString(100, QLatin1Char('e')));
      selected = dialog->selectedFiles().value(0);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    Button(IDC_BROWSE)->click();
    QVERIFY(picker.answered());
    QCOMPARE(selected, chosen);
    QVERIFY(chosen.size() > 300);
    QCOMPARE(Path()->text(), chosen);
    QCOMPARE(TextOf(settings_.path), chosen);
  }

  // Not a check: the picture of the window for the documentation.
  void screenshot() {
    Find()->setPlainText(QStringLiteral("Copyright 2024 Example Ltd.\nAll rights reserved."));
    Replace()->setPlainText(QStringLiteral("Copyright 2026 Example Ltd.\nAll rights reserved."));
    Path()->setText(QStringLiteral("/home/user/project"));
    Mask()->setText(QStringLiteral("*.cpp"));
    Check(IDC_SUBDIR)->setChecked(true);
    const QString target = qEnvironmentVariable("QM_SCREENSHOT");
    // An image is saved only when QM_SCREENSHOT names a file; without it, this slot checks
    // nothing.
    if (!target.isEmpty()) QVERIFY(window_->grab().save(target, "PNG"));
  }

  // Not a check either: the pictures of a job's progress and of the preview
  // for the documentation, over a small project.
  void screenshotsOfTheProgressAndThePreview() {
    const QString project = tree_->path() + QStringLiteral("/project");
    // Three folders of 40 files each, plus one CR LF file in src/widgets, whose row the preview
    // shows selected.
    for (const char* folder : {"src/core", "src/widgets", "tests"}) {
      for (int i = 0; i < 40; ++i) {
        WriteFile(QStringLiteral("%1/%2/file%3.cpp").arg(project, folder).arg(i),
                  "// Copyright 2024 Example Ltd.\n// All rights reserved.\nint main();\n");
      }
    }
    WriteFile(project + "/src/widgets/dialog.cpp",
              "// Copyright 2024 Example Ltd.\r\n// All rights reserved.\r\n\r\n"
              "#include \"dialog.h\"\r\n");
    Find()->setPlainText(QStringLiteral("Copyright 2024 Example Ltd."));
    Replace()->setPlainText(QStringLiteral("Copyright 2026 Example Ltd."));
    Path()->setText(project);
    Mask()->setText(QStringLiteral("*.cpp"));
    Check(IDC_SUBDIR)->setChecked(true);

    ModalAnswerer preview([&](QWidget* modal) {
      auto* window = static_cast<PreviewWindow*>(modal);
      // The preview has to finish filling its list before a row can be selected and the window
      // grabbed; reject then closes it.
      QTRY_VERIFY(window->Previewed());
      auto* files = window->findChild<QTableView*>(QStringLiteral("files"));
      for (int row = 0; row < files->model()->rowCount(); ++row) {
        if (files->model()->index(row, 0).data().toString().endsWith("dialog.cpp")) {
          files->selectRow(row);
        }
      }
      const QString target = qEnvironmentVariable("QM_SCREENSHOT_PREVIEW");
      if (!target.isEmpty()) QVERIFY(window->grab().save(target, "PNG"));
      window->reject();
    });
    Button(IDC_PREVIEW)->click();
    QVERIFY(preview.answered());

    std::atomic<bool> paused{false};
    // The rewrite hook holds the job on the first file20.cpp, since exchange lets only one of the
    // three such files pause, until a cancel is requested. The counts label then shows progress.
    SetJobTestHooks({nullptr, [&](const RewriteTarget& target, const FileEdit&, DesktopJob& job) {
                       if (target.name != "file20.cpp" || paused.exchange(true)) return;
                       while (!job.CancelRequested()) QThread::msleep(5);
                     }});
    Button(IDOK)->click();
    // The pause happens off the window's thread, so the window keeps handling events and its
    // counts can be read.
    QTRY_VERIFY(paused.load());
    auto* counts = static_cast<QLabel*>(window_->Control(IDC_COUNTS));
    QTRY_VERIFY(!counts->text().isEmpty() && !counts->text().startsWith(QLatin1String("0 ")));
    const QString target = qEnvironmentVariable("QM_SCREENSHOT_PROGRESS");
    if (!target.isEmpty()) QVERIFY(window_->grab().save(target, "PNG"));
    // A second click on Start while the job is paused asks it to cancel. The hook then returns,
    // and the report ends with the line about cancelling.
    auto report = ExpectBox([&] { Button(IDOK)->click(); });
    QVERIFY(report->text().endsWith(QLatin1String("Cancelled before every file was searched.")));
  }
};

// QTEST_MAIN creates the QApplication that the window and the modal boxes need.
QTEST_MAIN(MainWindowTest)
#include "main_window_test_qt.moc"
