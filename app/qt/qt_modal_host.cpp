/*
 * Gives each modal run a window that lives only for that call.
 */
#include "app/qt/qt_modal_host.h"

#include "app/qt/qt_dialog.h"

DialogResult CQtModalHost::runModal(IDialogController& dialog) {
  CQtDialog window(dialog, prompts_);
  return window.run();
}
