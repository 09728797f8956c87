#pragma once

// Runs a dialog of its own (the main dialog) in a Qt window until it ends.

#include "app/dialog_toolkit.h"

class IQtPrompts;

class CQtModalHost final : public IModalHost {
public:
  // `prompts` must outlive the host.
  explicit CQtModalHost(IQtPrompts& prompts) : prompts_(prompts) {}

  DialogResult runModal(IDialogController& dialog) override;

private:
  IQtPrompts& prompts_;
};
