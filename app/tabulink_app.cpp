/*
 * Runs the main dialog as a local and publishes its address for just as long.
 */
#include "app/tabulink_app.h"

#include "app/dialog_toolkit.h"
#include "app/tabulink_dlg.h"

bool CTabulinkApp::initInstance(IModalHost& host) {
  struct CMainWindowScope {
    CTabulinkDlg*& slot;
    ~CMainWindowScope() { slot = nullptr; }
  };
  CTabulinkDlg dialog(work_);
  mainWindow_ = &dialog;
  // Declared after the dialog, so it nulls the pointer before the dialog dies, also when runModal
  // throws.
  const CMainWindowScope scope{mainWindow_};
  host.runModal(dialog);
  return false;
}
