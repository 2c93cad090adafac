// The diff of one file in the preview window: removed lines red, added lines
// green, hunk headers and file headers set apart, each CR marked. A diff
// longer than a window can sensibly hold is cut, with a line that says so
// (the saved patch holds it whole).
#pragma once

#include <QPlainTextEdit>
#include <string>

class DiffView : public QPlainTextEdit {
 public:
  explicit DiffView(QWidget* parent);
  // part: git's unified diff of one file.
  void ShowDiff(const std::string& part);
  // Why no diff is shown.
  void ShowNote(const QString& note);
};
