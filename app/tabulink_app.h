#pragma once

// The application object: it exists for the whole run, and its start-up opens
// the one main dialog (which the window shows inside its main window). There
// is no document and no stored setting.

#include "app/work_settings.h"

class IModalHost;
class CTabulinkDlg;

class CTabulinkApp {
public:
  // Its dialog's commands share out their work as `work` says.
  explicit CTabulinkApp(const CWorkSettings& work = {}) : work_(work) {}

  // Start-up: runs a fresh main dialog modally through `host` until it ends,
  // whatever its result, then destroys it. Answers false: the application
  // then ends.
  bool initInstance(IModalHost& host);

  // The dialog while it runs; null before and after.
  CTabulinkDlg* mainWindow() const noexcept { return mainWindow_; }

private:
  CWorkSettings work_;
  CTabulinkDlg* mainWindow_ = nullptr;
};
