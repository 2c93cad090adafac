// The main window of the Qt front end: the 14 controls of the Windows dialog
// in the same places, with its labels, mnemonics, tab order and keyboard
// rules, over the one Settings record.
#pragma once

#include <QWidget>
#include <cstdint>
#include <span>

#include "common/types.h"

inline constexpr char kProgramTitle[] = "Quillmend";

// The Start and Close buttons carry the ids of the dialog's OK and Cancel.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Runs one replacement job; RunDesktopJob unless a test build puts its own here.
using ReplaceJobRunner = void (*)(std::span<const char> path, std::span<const char> mask,
                                  std::span<const char> find, std::span<const char> replace,
                                  uint8_t casesensitive, uint8_t subdir, uint32_t& filesFound,
                                  uint32_t& filesChanged, uint32_t& replacements);
void SetReplaceJobRunner(ReplaceJobRunner runner);

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows settings in the controls; the window updates settings itself, on
  // Start (all six fields) and after a folder was picked (path).
  explicit MainWindow(Settings& settings);

  // The control with a dialog control id (IDC_FIND, IDOK, ...), or null.
  QWidget* Control(int id) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void ShowSettings();
  void CopyControlsToSettings();
  void OnStart();
  void OnBrowse();
  void ShowMessage(const char* text);
  void ReturnFromModal();

  Settings& settings_;
  JobCounters counters_{};
};
