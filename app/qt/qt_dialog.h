#pragma once

// One dialog window of the Qt realization of the toolkit. Its controls are
// built from the controller's template, each at its place: positions and
// sizes in dialog units of the template's font, the window of fixed size.
// Each toolkit operation maps to one call on the widget of the control it
// names; the window decides nothing about what the data means.
//
// Lists keep a copy of their entries' texts: a sorted list shows each entry
// where list text order (app/list_text_order.h) says, and the selected text
// goes back to the controller byte for byte as it came.
//
// The prompts that block (message boxes, file dialogs) are built here and run
// through an IQtPrompts, the seam a test answers through.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QIcon>

#include "app/dialog_template.h"
#include "app/dialog_toolkit.h"
#include "app/qt/dialog_units.h"

class CQtPassProgress;
class IQtPrompts;

class CQtDialog final : public QDialog, public IDialogToolkit {
  Q_OBJECT

public:
  // Builds the window of `controller`'s template, over `parent` (null: a
  // window of its own, listed in the task bar when the template says so).
  // `controller` and `prompts` must outlive the window.
  CQtDialog(IDialogController& controller, IQtPrompts& prompts, QWidget* parent = nullptr);
  ~CQtDialog() override;
  CQtDialog(const CQtDialog&) = delete;
  CQtDialog& operator=(const CQtDialog&) = delete;

  // Delivers the initialisation event: the controller fills the controls.
  void start();
  // start(), then the modal loop until the controller ends the dialog;
  // answers the result.
  DialogResult run();

  // The widget of the control with this id; null when the template has none.
  QWidget* controlWidget(int id) const;
  // The widget built for the template's control at `index`, labels and
  // frames included; null past the end.
  QWidget* templateWidget(std::size_t index) const;
  const CDialogTemplate& dialogTemplate() const noexcept { return template_; }
  CDialogBaseUnits baseUnits() const noexcept { return units_; }
  // The result the controller ended the dialog with; nothing while it runs.
  std::optional<DialogResult> dialogResult() const noexcept { return result_; }
  CQtPassProgress& passProgress() noexcept { return *progress_; }
  // The button whose command runs next, for a command started elsewhere (a
  // menu): its file dialogs offer that command's kind of file first.
  void setActiveCommand(int id) noexcept { activeCommand_ = id; }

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

  // The Escape key, the close box and the system menu's Close: the
  // controller's cancel, which ends the dialog or keeps it open.
  void reject() override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  struct CControl {
    const CControlTemplate* layout = nullptr;
    QWidget* widget = nullptr;       // owned by the window
    CListTexts entries;              // lists: the texts, as they came
    CLargeArray<std::size_t> order;  // sorted lists: the entries' indexes in list order
  };

  void buildControls();
  void placeControl(CControl& control);
  void deliver(const std::function<void()>& event);
  std::optional<std::string> askFileName(bool save);

  const CControl& control(int id) const;
  CControl& control(int id);
  const CControl& list(int id) const;
  CControl& list(int id);
  [[noreturn]] void misuse(int id, const char* what) const;

  IDialogController& controller_;
  IQtPrompts& prompts_;
  const CDialogTemplate& template_;
  CDialogBaseUnits units_;
  std::vector<CControl> controls_;
  std::unique_ptr<CQtPassProgress> progress_;
  std::optional<DialogResult> result_;
  QIcon icon_;
  int activeCommand_ = kNoControlId;
};
