/*
 * Keeps a text box within a UTF-8 byte limit by comparing each new text with the one before it.
 * The common head and tail are kept, and only the tail of what was inserted between them is
 * removed. Sizes are counted one character at a time from the UTF-16 units, with surrogate pairs
 * read together.
 */
#include "app/text_limit_qt.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

namespace {

// Size of the character starting at text[i] in UTF-16 units and in UTF-8 bytes.
struct CharSize {
  qsizetype units;
  qsizetype bytes;
};

// UTF-8 size from the UTF-16 unit: below 0x80 one byte, below 0x800 two, a valid surrogate pair
// four, and any other unit, a lone surrogate included, three.
CharSize SizeAt(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  if (c < 0x80) return {1, 1};
  if (c < 0x800) return {1, 2};
  if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
    return {2, 4};
  }
  return {1, 3};
}

}  // namespace

qsizetype Utf8Size(QStringView text) {
  qsizetype bytes = 0;
  for (qsizetype i = 0; i < text.size();) {
    const CharSize size = SizeAt(text, i);
    bytes += size.bytes;
    i += size.units;
  }
  return bytes;
}

qsizetype FitUtf8Prefix(QStringView text, qsizetype maxBytes) {
  qsizetype bytes = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const CharSize size = SizeAt(text, i);
    // Stops before the first character that would pass maxBytes, so a surrogate pair is kept or
    // dropped whole.
    if (bytes + size.bytes > maxBytes) break;
    bytes += size.bytes;
    i += size.units;
  }
  return i;
}

ExcessRange FindExcessInsertion(QStringView previous, QStringView current, qsizetype maxBytes) {
  if (Utf8Size(current) <= maxBytes) return {0, 0};
  const qsizetype shorter = std::min(previous.size(), current.size());
  qsizetype prefix = 0;
  while (prefix < shorter && previous[prefix] == current[prefix]) ++prefix;
  // Moves the common prefix back when it ends on a high surrogate, so that a pair is never split
  // between the kept part and the inserted part.
  if (prefix > 0 && current[prefix - 1].isHighSurrogate()) --prefix;
  qsizetype suffix = 0;
  // The bound shorter - prefix keeps the suffix from overlapping the prefix in either string.
  while (suffix < shorter - prefix &&
         previous[previous.size() - 1 - suffix] == current[current.size() - 1 - suffix]) {
    ++suffix;
  }
  if (suffix > 0 && current[current.size() - suffix].isLowSurrogate()) --suffix;
  const qsizetype insertedEnd = current.size() - suffix;
  const qsizetype budget =
      maxBytes - Utf8Size(current.first(prefix)) - Utf8Size(current.sliced(insertedEnd));
  const QStringView inserted = current.sliced(prefix, insertedEnd - prefix);
  // Example: maxBytes 5, previous "abc", current "abXYZc": prefix 2, suffix 1, budget 5-2-1 = 2,
  // two of "XYZ" fit, so {4, 5} removes "Z". A negative budget clamps to 0, which removes the
  // whole insertion.
  return {prefix + FitUtf8Prefix(inserted, std::max<qsizetype>(budget, 0)), insertedEnd};
}

void LimitTextBytes(QLineEdit* box, qsizetype maxBytes) {
  QObject::connect(box, &QLineEdit::textChanged, box,
                   [box, maxBytes, previous = QString()](const QString& current) mutable {
                     const ExcessRange excess = FindExcessInsertion(previous, current, maxBytes);
                     if (excess.start == excess.end) {
                       previous = current;
                       return;
                     }
                     QString kept = current;
                     kept.remove(excess.start, excess.end - excess.start);
                     // previous is set before setText because setText fires textChanged again, and
                     // that nested call then finds a fitting text and returns.
                     previous = kept;
                     box->setText(kept);
                     // The cursor goes to the end of the part that was kept.
                     box->setCursorPosition(static_cast<int>(excess.start));
                   });
}

void LimitTextBytes(QPlainTextEdit* box, qsizetype maxBytes) {
  QObject::connect(box, &QPlainTextEdit::textChanged, box,
                   [box, maxBytes, previous = QString()]() mutable {
                     const QString current = box->toPlainText();
                     const ExcessRange excess = FindExcessInsertion(previous, current, maxBytes);
                     if (excess.start != excess.end) {
                       // Removing through a cursor edits the document in place instead of
                       // replacing the whole text.
                       QTextCursor cursor(box->document());
                       cursor.setPosition(static_cast<int>(excess.start));
                       cursor.setPosition(static_cast<int>(excess.end), QTextCursor::KeepAnchor);
                       cursor.removeSelectedText();
                     }
                     // Read again after the removal, since removeSelectedText changes the text and
                     // fires textChanged again.
                     previous = box->toPlainText();
                   });
}
