/*
 * Blocks in exec() until the user answers; a cancelled file dialog and an empty selection both
 * come back as an empty string.
 */
#include "app/qt/qt_prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

int CQtScreenPrompts::runMessageBox(QMessageBox& box) { return box.exec(); }

QString CQtScreenPrompts::runFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}
