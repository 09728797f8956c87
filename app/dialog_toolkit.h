#pragma once

// What a dialog asks of its toolkit. The dialog controllers (CTabulinkDlg,
// CCreateKeyDlg) hold every decision and reach their window only through
// IDialogToolkit; a realization (the Qt window, the headless one) maps each
// operation to one toolkit call and decides nothing about what the data means.
//
// Controls are named by their template id (app/dialog_resources.h). Naming an
// id the dialog's template does not have, or an operation the control's kind
// does not offer, is a programming error of the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/list_texts.h"

enum class DialogResult { Ok, Cancel };

enum class MessageButtons {
  Ok,                 // an information box with an OK button
  YesNoCancel,        // a question with the question icon; callers act only on Yes
  SaveDiscardCancel,  // whether to save changes before they are lost
};

enum class MessageAnswer { Ok, Yes, No, Cancel, Save, Discard };

class IDialogController;

// Runs a dialog modally: builds its window from the controller's template,
// delivers the initialisation event, then the controller's events until the
// controller ends the dialog (or the window's cancel does), and answers the
// result. The controller must outlive the call.
class IModalHost {
public:
  virtual ~IModalHost() = default;
  virtual DialogResult runModal(IDialogController& dialog) = 0;
};

// One open dialog window. runModal (from IModalHost) opens a second dialog
// owned by this one.
class IDialogToolkit : public IModalHost {
public:
  // Lists, drop-down and multiple-selection alike. A list created sorted
  // inserts each text at its place in list text order (app/list_text_order.h),
  // any other in insertion order.
  virtual void clearList(int id) = 0;
  virtual void addListEntry(int id, std::string_view text) = 0;
  // clearList, then addListEntry for each text, as one call: lists of a
  // network's nodes run to millions of entries.
  virtual void fillList(int id, CListTexts texts) = 0;
  // Selects the entry at `index`; an index outside the list selects none. A
  // multiple-selection list ignores the request.
  virtual void selectListEntry(int id, int index) = 0;
  // The selected entry of a drop-down list; -1 when none.
  virtual int selectedListIndex(int id) const = 0;
  // The selected entry's text; empty when none.
  virtual std::string selectedListText(int id) const = 0;
  // Multiple-selection lists: the selected entries, ascending.
  virtual int selectedListCount(int id) const = 0;
  virtual std::vector<int> selectedListIndexes(int id) const = 0;

  // Check boxes and radio buttons; only the checked state counts as on.
  virtual void setChecked(int id, bool checked) = 0;
  virtual bool isChecked(int id) const = 0;

  // Edit fields.
  virtual void setControlText(int id, std::string_view text) = 0;
  virtual std::string controlText(int id) const = 0;

  // File dialogs: no default extension, no initial name, no read-only
  // option; a realization may offer filters by the kind of file, and every
  // file among them. The save dialog asks before an existing file is
  // replaced. The chosen full path, or nothing when the user cancels.
  virtual std::optional<std::string> askOpenFileName() = 0;
  virtual std::optional<std::string> askSaveFileName() = 0;

  // A message box over this dialog. `caption` is shown as it stands; callers
  // pass kApplicationName where a box has no caption of its own.
  virtual MessageAnswer showMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons) = 0;

  // Ends the dialog; its runModal answers `result` once the current event is done.
  virtual void endDialog(DialogResult result) = 0;

  // Loads the icon resource and makes it the window's big and small icon; the
  // window also draws it while minimised and offers it as its drag icon.
  virtual void setWindowIcon(int iconId) = 0;

  // A long pass over a file: begin with the work's size in bytes (0 when
  // unknown), report the bytes done as it goes (at most a few hundred times a
  // pass), end once, also when the pass fails. A realization may show a
  // progress dialog; the pass cannot be cancelled.
  virtual void beginProgress(std::string_view title, std::uint64_t totalBytes) = 0;
  virtual void reportProgress(std::uint64_t bytesDone) = 0;
  virtual void endProgress() = 0;
};

// A dialog's logic, driven by the window it runs in.
class IDialogController {
public:
  virtual ~IDialogController() = default;

  // The resource id of the dialog's template.
  virtual int templateId() const = 0;

  // The window's controls exist, in their template state (lists empty, boxes
  // unchecked, edits holding the template text). `dialog` stays valid until
  // the dialog has ended; the controller may keep it until then.
  virtual void onInitDialog(IDialogToolkit& dialog) = 0;

  // A push button was pressed (the Enter key presses the default button).
  virtual void onButton(int id) = 0;

  // The window's own cancel: the Escape key, the close box, the system menu's Close.
  virtual void onCancel() = 0;
};
