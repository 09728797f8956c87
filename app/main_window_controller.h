#pragma once

// The main window's logic around the main dialog: the dialog runs its
// commands as ever, and this controller, standing between it and its window,
// adds what the window offers beyond it: undo and redo of every command that
// changes the network, the account of the last step for the status bar, the
// file the network came from or went to, opening a file by its name (dropped
// on the window, given on the command line), and the question before unsaved
// changes are lost (Escape, OK, Quit, the window's close box).
//
// It decides everything and shows nothing itself: it reaches the window
// through the toolkit it is given, and tells the window's own panes through
// IMainWindowView that a step is done.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/dialog_toolkit.h"
#include "app/network_history.h"
#include "app/tabulink_dlg.h"

// What the controller tells the window beyond the dialog's controls.
class IMainWindowView {
public:
  virtual ~IMainWindowView() = default;
  // A command has run: the network, the table, the account or what can be
  // undone may have changed.
  virtual void stepDone() = 0;
};

class CMainWindowController final : public IDialogController {
public:
  static constexpr std::string_view kSaveChangesQuestion = "Save the changes to the network?";

  // `dialog` must outlive the controller; the history keeps at most
  // `undoBudget` bytes of earlier networks.
  explicit CMainWindowController(CTabulinkDlg& dialog, std::size_t undoBudget = undoBudgetBytes());
  CMainWindowController(const CMainWindowController&) = delete;
  CMainWindowController& operator=(const CMainWindowController&) = delete;

  // `view` (null: none) must outlive the controller or be reset.
  void setView(IMainWindowView* view) noexcept { view_ = view; }

  // IDialogController: the dialog's template and buttons. Escape and the
  // close box end the dialog unless unsaved changes are to be kept.
  int templateId() const override;
  void onInitDialog(IDialogToolkit& dialog) override;
  void onButton(int id) override;
  void onCancel() override;

  // The menu's commands.
  void loadNetwork();
  void loadTable();
  // A network file by its name (.xml, .dynetml, .graphml and the other
  // network formats), any other a table.
  void openFile(const std::string& path);
  // Save Network: to the file the network came from or was last saved to,
  // or to a file the user chooses when there is none. False when not saved.
  bool saveNetwork();
  // Save As: always to a file the user chooses.
  bool saveNetworkAs();
  void undo();
  void redo();
  // Quit: ends the dialog unless the user keeps unsaved changes.
  void quit();
  // Whether the window may close now: true when nothing is unsaved or the
  // user saved or discarded it; false when the user cancelled.
  bool confirmClose();
  // Reads the current table again in `format`: its column lists follow.
  void rereadTable(const CTableFormat& format);

  bool canUndo() const noexcept { return history_.canUndo(); }
  bool canRedo() const noexcept { return history_.canRedo(); }
  // The Edit menu's entries: "Undo Add Graph", or why there is nothing to undo.
  std::string undoText() const;
  std::string redoText() const;
  bool hasUnsavedChanges() const noexcept { return history_.state() != savedState_; }
  // The last step's account, for the status bar.
  const std::string& account() const noexcept { return account_; }
  // The file the network came from or was last saved to; empty when none.
  const std::string& networkPath() const noexcept { return networkPath_; }
  // The files opened or saved, the latest first, for the recent-files menu.
  const std::vector<std::string>& recentFiles() const noexcept { return recentFiles_; }
  // The name of the log the last row pass of this window wrote (in the
  // user's state folder); empty before the first.
  std::string_view lastLogName() const noexcept { return lastLogName_; }
  // Where Add Graph lists the rows it passed over (in the user's state folder).
  static std::string passedOverPath();

  CTabulinkDlg& dialog() noexcept { return dialog_; }
  const CNetworkHistory& history() const noexcept { return history_; }

private:
  // Runs `command`, which may change the network, as the step `name`: the
  // network before it is kept for Undo when the command changed it. A row
  // pass changed it when it used a row.
  void runStep(std::string_view name, bool rowPass, const std::function<void()>& command);
  void loadNetworkFile(const std::string& path);
  bool saveTo(const std::string& path);
  void remember(const std::string& path);
  // Asks whether to save before the dialog ends with `result`, and ends it.
  void closeWith(DialogResult result);
  void done();

  CTabulinkDlg& dialog_;
  IDialogToolkit* toolkit_ = nullptr;
  IMainWindowView* view_ = nullptr;
  CNetworkHistory history_;
  std::uint64_t savedState_ = 0;
  std::string account_;
  std::string networkPath_;
  std::string_view lastLogName_;
  std::vector<std::string> recentFiles_;
};
