#pragma once

// The application object: it exists for the whole run, and its start-up opens
// the one main dialog (which the window shows inside its main window). There
// is no document and no stored setting.

class IModalHost;
class CTabulinkDlg;

class CTabulinkApp {
public:
  // Start-up: runs a fresh main dialog modally through `host` until it ends,
  // whatever its result, then destroys it. Answers false: the application
  // then ends.
  bool initInstance(IModalHost& host);

  // The dialog while it runs; null before and after.
  CTabulinkDlg* mainWindow() const noexcept { return mainWindow_; }

private:
  CTabulinkDlg* mainWindow_ = nullptr;
};
