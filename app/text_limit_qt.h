// Byte limits for the text boxes of the Qt window. Texts reach Settings as
// the bytes of the locale's encoding (UTF-8), so a box's limit counts bytes,
// as a dialog's edit limit does in its 8-bit encoding: typing or pasting stops
// at the limit, and a character is never cut in half.
#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;

// Bytes of text in UTF-8.
qsizetype Utf8Size(QStringView text);

// Length of the longest prefix of text whose UTF-8 form fits in maxBytes,
// ending between two characters.
qsizetype FitUtf8Prefix(QStringView text, qsizetype maxBytes);

// Range [start, end) of current to take out so that it fits maxBytes: the
// tail of what was inserted since previous. Empty (start == end) when current
// fits already.
struct ExcessRange {
  qsizetype start;
  qsizetype end;
};
ExcessRange FindExcessInsertion(QStringView previous, QStringView current, qsizetype maxBytes);

void LimitTextBytes(QLineEdit* box, qsizetype maxBytes);
void LimitTextBytes(QPlainTextEdit* box, qsizetype maxBytes);
