/*
 * Gathers the chosen columns and the kind of key and passes them with the table to createKeys;
 * onCreateKeyField in the main dialog runs it modally, and only when the table has a path. Every
 * step talks to the window through dialog_, so onInitDialog has to come before any button. A
 * successful save ends the dialog, while a missing choice or a failure shows a box and leaves it
 * running.
 */
#include "app/create_key_dlg.h"

#include <sstream>

#include "app/command_guard.h"
#include "app/dialog_resources.h"
#include "app/tabulink_dlg.h"
#include "table/key_creation.h"

CCreateKeyDlg::CCreateKeyDlg(CTable table, const CWorkSettings& work) : table_(std::move(table)), work_(work) {}

int CCreateKeyDlg::templateId() const { return kTemplateCreateKey; }

void CCreateKeyDlg::onInitDialog(IDialogToolkit& dialog) {
  dialog_ = &dialog;
  dialog_->fillList(kIdKeyColumns, CListTexts(table_.columnNames));
  // A multiple-selection list ignores this: no column starts selected.
  dialog_->selectListEntry(kIdKeyColumns, 0);
  if (table_.path.empty()) dialog_->showMessageBox(kSpecifyTableMessage, kApplicationName, MessageButtons::Ok);
}

void CCreateKeyDlg::onButton(int id) {
  if (id == kIdKeySave) onSave();
  if (id == kIdKeyCancel) onCancel();
}

void CCreateKeyDlg::onCancel() { dialog_->endDialog(DialogResult::Cancel); }

void CCreateKeyDlg::onSave() {
  // The list is filled in table order and its template does not sort it, so a list index is also a
  // column index.
  const std::vector<int> selection = dialog_->selectedListIndexes(kIdKeyColumns);
  if (selection.empty()) {
    dialog_->showMessageBox(kChooseKeyColumnsMessage, "Error Creating Keys", MessageButtons::Ok);
    return;
  }
  const std::optional<std::string> outputPath = dialog_->askSaveFileName();
  // Dismissing the file prompt ends the dialog too, with Ok rather than Cancel, and writes
  // nothing.
  if (!outputPath) {
    dialog_->endDialog(DialogResult::Ok);
    return;
  }
  // With neither button checked the kind is Catenation.
  const KeyKind kind = dialog_->isChecked(kIdKeyNumeric) ? KeyKind::Numeric : KeyKind::Catenation;
  const auto failure = runGuarded([&] {
    createKeys(*outputPath, table_, static_cast<int>(table_.columnNames.size()), selection, kind, work_.threads(),
               work_.cut);
  });
  if (!failure) {
    dialog_->endDialog(DialogResult::Ok);
    return;
  }
  std::ostringstream text;
  text << "Could not create the keys.\n";
  failure->writeReport(text);
  dialog_->showMessageBox(text.str(), "Error Creating Keys", MessageButtons::Ok);
}

void CTabulinkDlg::onCreateKeyField() {
  if (table_.path.empty()) {
    showInformation(std::string(kSpecifyTableMessage));
    return;
  }
  CCreateKeyDlg keys(table_, work_);
  dialog_->runModal(keys);
}
