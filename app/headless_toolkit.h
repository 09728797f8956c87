#pragma once

// The headless realization of the dialog toolkit: the test double of the
// dialogs and the engine of the command line. Control state lives in memory,
// built from the template; file-dialog and message-box answers are queued in
// advance; every message box is recorded.
//
//   CHeadlessToolkit toolkit;
//   CTabulinkDlg dialog;
//   auto window = toolkit.open(dialog);      // the initialisation event
//   toolkit.queueOpenFileName("team.csv");
//   window->click(kIdLoadTable);              // the command runs
//   toolkit.boxes();                          // what it showed
//
// A second dialog (runModal) runs the next queued script against its window;
// what the script leaves open is cancelled, as if the user pressed Escape.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog_template.h"
#include "app/dialog_toolkit.h"
#include "base/worker_pool.h"

class CHeadlessDialog;

class CHeadlessToolkit : public IModalHost {
public:
  struct CBox {
    std::string text;
    std::string caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageAnswer answer = MessageAnswer::Ok;
  };
  struct CProgress {
    std::string title;
    std::uint64_t totalBytes = 0;
    std::vector<std::uint64_t> reports;
    bool ended = false;
  };
  // What the user does in a dialog opened by runModal.
  using Script = std::function<void(CHeadlessDialog& window)>;

  // Its windows sort long lists on `pool`'s threads; it must outlive them.
  explicit CHeadlessToolkit(CWorkerPool& pool = CWorkerPool::callerOnly());
  virtual ~CHeadlessToolkit();
  CHeadlessToolkit(const CHeadlessToolkit&) = delete;
  CHeadlessToolkit& operator=(const CHeadlessToolkit&) = delete;

  // Builds the controller's window and delivers its initialisation event; the
  // caller then acts as the user. `dialog` must outlive the window.
  std::unique_ptr<CHeadlessDialog> open(IDialogController& dialog);

  // Opens the window, runs the next queued script (none: the user cancels at
  // once), cancels what the script left open and answers the result.
  DialogResult runModal(IDialogController& dialog) override;

  // Answers for the next file dialogs and questions, in order. A file dialog
  // with no answer left is cancelled; a question with none is answered Cancel.
  void queueOpenFileName(std::optional<std::string> path);
  void queueSaveFileName(std::optional<std::string> path);
  void queueAnswer(MessageAnswer answer);
  void queueScript(Script script);
  // Answers and scripts not yet taken.
  std::size_t pendingAnswers() const noexcept;

  const std::vector<CBox>& boxes() const noexcept { return boxes_; }
  void clearBoxes() noexcept { boxes_.clear(); }
  const std::vector<CProgress>& progress() const noexcept { return progress_; }
  // Template ids of the dialogs run by runModal, in order.
  const std::vector<int>& dialogsRun() const noexcept { return dialogsRun_; }
  CWorkerPool& pool() const noexcept { return pool_; }

  // The services every window of this toolkit uses. A front end overrides
  // them to show each as it happens; overrides call these to keep the records.
  virtual std::optional<std::string> askOpenFileName();
  virtual std::optional<std::string> askSaveFileName();
  virtual MessageAnswer showMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons);
  virtual void beginProgress(std::string_view title, std::uint64_t totalBytes);
  virtual void reportProgress(std::uint64_t bytesDone);
  virtual void endProgress();

private:
  CWorkerPool& pool_;
  std::deque<std::optional<std::string>> openAnswers_;
  std::deque<std::optional<std::string>> saveAnswers_;
  std::deque<MessageAnswer> answers_;
  std::deque<Script> scripts_;
  std::vector<CBox> boxes_;
  std::vector<CProgress> progress_;
  std::vector<int> dialogsRun_;
};

// One headless window: the toolkit operations its controller uses, and the
// user's actions for the test or front end that drives it.
class CHeadlessDialog final : public IDialogToolkit {
public:
  CHeadlessDialog(CHeadlessToolkit& toolkit, IDialogController& controller);
  ~CHeadlessDialog() override;
  CHeadlessDialog(const CHeadlessDialog&) = delete;
  CHeadlessDialog& operator=(const CHeadlessDialog&) = delete;

  // The user's actions. A click on a push button delivers its event; on a
  // check box it toggles the box; on a radio button it checks it and clears
  // the dialog's other radio buttons. Actions on an ended dialog do nothing.
  void click(int id);
  void pressEnter();   // clicks the default button
  void pressEscape();  // the window's cancel
  // Picks the entry at `index` of a drop-down list (-1: none).
  void choose(int id, int index);
  // Picks the first entry whose text is exactly `text`; false when there is none.
  bool chooseText(int id, std::string_view text);
  // Selects exactly these entries of a multiple-selection list.
  void selectEntries(int id, const std::vector<int>& indexes);

  bool ended() const noexcept { return result_.has_value(); }
  std::optional<DialogResult> result() const noexcept { return result_; }
  std::vector<std::string> listEntries(int id) const;
  int windowIcon() const noexcept { return iconId_; }
  const CDialogTemplate& dialogTemplate() const noexcept { return template_; }

  // IDialogToolkit
  void clearList(int id) override;
  void addListEntry(int id, std::string_view text) override;
  void fillList(int id, CListTexts texts) override;
  void selectListEntry(int id, int index) override;
  int selectedListIndex(int id) const override;
  std::string selectedListText(int id) const override;
  int selectedListCount(int id) const override;
  std::vector<int> selectedListIndexes(int id) const override;
  void setChecked(int id, bool checked) override;
  bool isChecked(int id) const override;
  void setControlText(int id, std::string_view text) override;
  std::string controlText(int id) const override;
  std::optional<std::string> askOpenFileName() override;
  std::optional<std::string> askSaveFileName() override;
  MessageAnswer showMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons) override;
  void endDialog(DialogResult result) override;
  void setWindowIcon(int iconId) override;
  void beginProgress(std::string_view title, std::uint64_t totalBytes) override;
  void reportProgress(std::uint64_t bytesDone) override;
  void endProgress() override;
  DialogResult runModal(IDialogController& dialog) override;

private:
  struct CControl {
    const CControlTemplate* layout = nullptr;
    std::string text;
    bool checked = false;
    // A sorted list is put in order when its texts are first read, not when
    // it is filled: a refresh of a million nodes costs no sort until then.
    mutable CListTexts entries;
    mutable bool sortPending = false;
    int selected = -1;         // drop-down lists
    std::vector<bool> marked;  // multiple-selection lists, parallel to entries
  };

  CControl& control(int id);
  const CControl& control(int id) const;
  CControl& list(int id);
  const CControl& list(int id) const;
  // The list with its entries in their order, for reading them.
  const CControl& sortedList(int id) const;
  CControl& multipleList(int id);
  const CControl& multipleList(int id) const;

  CHeadlessToolkit& toolkit_;
  IDialogController& controller_;
  const CDialogTemplate& template_;
  std::vector<CControl> controls_;
  std::optional<DialogResult> result_;
  int iconId_ = 0;
};
