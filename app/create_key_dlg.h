#pragma once

// The Create Key dialog: the user picks the columns that together identify a
// row and the kind of key, and names the key file. It works on copies of the
// table (its column names, path and format); nothing goes back to the main dialog.

#include <string>
#include <string_view>
#include <vector>

#include "app/dialog_toolkit.h"
#include "app/work_settings.h"
#include "table/table.h"

// Shown, under the application's name, when a key is asked for before any
// table was chosen.
inline constexpr std::string_view kSpecifyTableMessage = "Specify a table filename.";
// Shown when Save is pressed with no column chosen: the key would be blank.
inline constexpr std::string_view kChooseKeyColumnsMessage =
    "Choose the columns the key is made of: with none, every key would be blank.";

class CCreateKeyDlg : public IDialogController {
public:
  // Its keys are made as `work` says.
  explicit CCreateKeyDlg(CTable table, const CWorkSettings& work = {});
  CCreateKeyDlg(const CCreateKeyDlg&) = delete;
  CCreateKeyDlg& operator=(const CCreateKeyDlg&) = delete;

  int templateId() const override;
  void onInitDialog(IDialogToolkit& dialog) override;
  // "&Save" (also the Enter key) and "Cancel".
  void onButton(int id) override;
  void onCancel() override;

  // Asks for the key file and writes it; a failure, or no column chosen,
  // keeps the dialog open so the user can change the choice.
  void onSave();

private:
  IDialogToolkit* dialog_ = nullptr;  // the window, from its initialisation until it ends
  CTable table_;
  CWorkSettings work_;
};
