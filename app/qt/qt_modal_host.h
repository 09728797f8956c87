#pragma once

// Runs a dialog of its own in a Qt window until it ends: the main dialog
// inside the main window (CQtMainWindow), any other in a window of its own.

#include <string>

#include "app/dialog_toolkit.h"

class IQtPrompts;

class CQtModalHost final : public IModalHost {
public:
  // `prompts` must outlive the host. The main window opens with
  // `initialFile` loaded when it is not empty (a table or a network, by its
  // name).
  explicit CQtModalHost(IQtPrompts& prompts, std::string initialFile = {})
      : prompts_(prompts), initialFile_(std::move(initialFile)) {}

  DialogResult runModal(IDialogController& dialog) override;

private:
  IQtPrompts& prompts_;
  std::string initialFile_;
};
