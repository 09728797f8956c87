#pragma once

// The main window: the main dialog, unchanged, as its central part, and
// around it a menu bar, a status bar with the last step's account, panes for
// the table's preview, the network's overview and picture and the last log,
// and files dropped on it. Every decision is the controller's
// (CMainWindowController); the window maps menus and drops to its calls and
// shows what it answers.

#include <memory>

#include <QMainWindow>

#include "app/main_window_controller.h"

class CQtDialog;
class IQtPrompts;
class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class CQtMainWindow final : public QMainWindow, public IMainWindowView {
  Q_OBJECT

public:
  // A network of more nodes than this is drawn only when asked (Draw).
  static constexpr std::int64_t kDrawnAtOnce = 500;

  // `controller` and `prompts` must outlive the window.
  CQtMainWindow(CMainWindowController& controller, IQtPrompts& prompts);
  ~CQtMainWindow() override;

  // Delivers the dialog's initialisation and shows the window.
  void start();

  CQtDialog& dialog() noexcept { return *dialog_; }
  QAction* undoAction() const noexcept { return undo_; }
  QAction* redoAction() const noexcept { return redo_; }
  QMenu* fileMenu() const noexcept { return fileMenu_; }
  QTableWidget* previewTable() const noexcept { return preview_; }
  QComboBox* delimiterChoice() const noexcept { return delimiter_; }
  QComboBox* encodingChoice() const noexcept { return encoding_; }
  QLabel* previewNote() const noexcept { return previewNote_; }
  QPlainTextEdit* overviewPane() const noexcept { return overview_; }
  QLabel* picturePane() const noexcept { return picture_; }
  QPushButton* drawButton() const noexcept { return draw_; }
  QLabel* statusLine() const noexcept { return status_; }
  QPlainTextEdit* logPane() const noexcept { return log_; }
  QDockWidget* logDock() const noexcept { return logDock_; }
  QDockWidget* tableDock() const noexcept { return tableDock_; }
  QDockWidget* networkDock() const noexcept { return networkDock_; }

  // IMainWindowView
  void stepDone() override;

signals:
  // The window has closed: the dialog ended, or the user closed the window.
  void closed();

public:
  // Draws the current network into the picture pane, whatever its size.
  void drawPicture();

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void buildMenus();
  void buildPanes();
  // Runs a menu's command as if the dialog's button `button` started it.
  void runCommand(int button, const std::function<void()>& command);
  void showPreview();
  void showNetwork();
  void showLog();
  void fillRecentFiles();
  void rereadTable();

  CMainWindowController& controller_;
  CQtDialog* dialog_ = nullptr;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QDockWidget* tableDock_ = nullptr;
  QDockWidget* networkDock_ = nullptr;
  QDockWidget* logDock_ = nullptr;
  QTableWidget* preview_ = nullptr;
  QComboBox* delimiter_ = nullptr;
  QComboBox* encoding_ = nullptr;
  QLabel* previewNote_ = nullptr;
  QPlainTextEdit* overview_ = nullptr;
  QLabel* picture_ = nullptr;
  QPushButton* draw_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QLabel* status_ = nullptr;
  std::string previewedTable_;
  bool ended_ = false;
};
