#pragma once

// The seam between the window and its user for the prompts that block: a
// message box or a file dialog, built completely by the window, is run here.
// The window's own realization runs them modally on the screen; a test
// answers them from a script, so the boxes and dialogs it checks are exactly
// the ones the window built.

#include <QString>

class QFileDialog;
class QMessageBox;

class IQtPrompts {
public:
  virtual ~IQtPrompts() = default;
  // The button the user pressed, as a QMessageBox::StandardButton.
  virtual int runMessageBox(QMessageBox& box) = 0;
  // The file the user chose; empty when the dialog was cancelled.
  virtual QString runFileDialog(QFileDialog& dialog) = 0;
};

// Runs each prompt modally on the screen.
class CQtScreenPrompts final : public IQtPrompts {
public:
  int runMessageBox(QMessageBox& box) override;
  QString runFileDialog(QFileDialog& dialog) override;
};
