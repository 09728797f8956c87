/*
 * Shows the dialog it is handed in a window and blocks until that window ends, choosing the kind
 * of window by the dialog's dynamic type.
 */
#include "app/qt/qt_modal_host.h"

#include <QEventLoop>

#include "app/command_guard.h"
#include "app/main_window_controller.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_dialog.h"
#include "app/tabulink_dlg.h"

DialogResult CQtModalHost::runModal(IDialogController& dialog) {
  auto* main = dynamic_cast<CTabulinkDlg*>(&dialog);
  if (main == nullptr) {
    CQtDialog window(dialog, prompts_);
    return window.run();
  }
  CMainWindowController controller(*main);
  CQtMainWindow window(controller, prompts_);
  QEventLoop loop;
  QObject::connect(&window, &CQtMainWindow::closed, &loop, &QEventLoop::quit);
  window.start();
  // Loaded only after start, so a failure appears in a box and the window still runs.
  if (!initialFile_.empty()) {
    if (const auto failure = runGuarded([&] { controller.openFile(initialFile_); })) {
      window.dialog().showMessageBox(failure->what(), "Tabulink", MessageButtons::Ok);
    }
  }
  loop.exec();
  // A window closed without a result counts as Cancel.
  return window.dialog().dialogResult().value_or(DialogResult::Cancel);
}
