/*
 * Fills a read-only, unwrapped, fixed-width text view with one file's diff. SplitDiffLines gives
 * each line a kind, FormatOf turns the kind into colours or weight, and InsertLine writes the line
 * piece by piece with a grey CR mark between pieces. ShowDiff clears the view first and stops
 * after a fixed number of lines.
 */
#include "app/diff_view_qt.h"

#include <QFontDatabase>
#include <QTextCursor>

#include "app/diff_lines.h"

namespace {

constexpr size_t kShownLines = 20000;

QTextCharFormat FormatOf(DiffLineKind kind) {
  QTextCharFormat format;
  switch (kind) {
    case DiffLineKind::Header:
      format.setFontWeight(QFont::Bold);
      break;
    case DiffLineKind::Hunk:
      format.setForeground(QColor(0x00, 0x80, 0x80));
      break;
    case DiffLineKind::Removed:
      format.setForeground(QColor(0xB0, 0x00, 0x00));
      format.setBackground(QColor(0xFF, 0xEB, 0xEB));
      break;
    case DiffLineKind::Added:
      format.setForeground(QColor(0x00, 0x70, 0x00));
      format.setBackground(QColor(0xE6, 0xFF, 0xE6));
      break;
    case DiffLineKind::Note:
      format.setFontItalic(true);
      break;
    case DiffLineKind::Context:
      break;
  }
  return format;
}

// A CR is marked by "CR" on grey in the line: every font has those letters.
QTextCharFormat CrFormat(const QTextCharFormat& line) {
  QTextCharFormat format = line;
  format.setForeground(QColor(0xFF, 0xFF, 0xFF));
  format.setBackground(QColor(0x80, 0x80, 0x80));
  return format;
}

void InsertLine(QTextCursor& cursor, const DiffLine& line) {
  const QTextCharFormat format = FormatOf(line.kind);
  const std::vector<std::string_view> pieces = SplitAtCr(line.text);
  for (size_t i = 0; i < pieces.size(); ++i) {
    // A mark goes between pieces only, so a line with one CR gets exactly one mark, drawn in the
    // line's own format but white on grey.
    if (i > 0) cursor.insertText(QStringLiteral("CR"), CrFormat(format));
    cursor.insertText(QString::fromUtf8(pieces[i].data(), static_cast<qsizetype>(pieces[i].size())),
                      format);
  }
}

}  // namespace

DiffView::DiffView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void DiffView::ShowDiff(const std::string& part) {
  clear();
  const std::vector<DiffLine> lines = SplitDiffLines(part);
  QTextCursor cursor(document());
  for (size_t i = 0; i < lines.size() && i < kShownLines; ++i) {
    // A new block before each line but the first leaves no empty line at the end.
    if (i > 0) cursor.insertBlock();
    InsertLine(cursor, lines[i]);
  }
  // With 20005 lines, 20000 are shown and the last line says 5 more.
  if (lines.size() > kShownLines) {
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("... %1 more lines: \"Save as patch...\" writes them all.")
                          .arg(lines.size() - kShownLines),
                      FormatOf(DiffLineKind::Note));
  }
  // Puts the caret at the start so the view opens at the top of the diff.
  moveCursor(QTextCursor::Start);
}

void DiffView::ShowNote(const QString& note) {
  clear();
  QTextCursor(document()).insertText(note, FormatOf(DiffLineKind::Note));
}
