/*
 * Runs dialog controllers without a screen: the user's answers are queued beforehand, and the
 * boxes, progress and dialogs that come up are recorded. CHeadlessDialog holds the state of the
 * controls in memory, checks requests against the template, and passes file names, boxes, progress
 * and nested dialogs to the CHeadlessToolkit it was opened from. Verbs such as click and
 * pressEscape act as the user and call the controller, which reads and changes the controls in
 * turn. Queue answers before the step that takes them, since an empty queue counts as a cancel.
 */
#include "app/headless_toolkit.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/dialog_resources.h"
#include "app/list_text_order.h"
#include "base/text.h"

namespace {

// A controller asking for a control its template lacks, or for an operation
// the control's kind lacks, is a fault in the controller, not in the user's
// input: it is raised loudly so that a test fails at the call.
[[noreturn]] void misuse(const CDialogTemplate& layout, int id, std::string_view what) {
  throw std::logic_error("dialog " + intToText(layout.id) + ", control " + intToText(id) + ": " + std::string(what));
}

// Called while CHeadlessDialog is being constructed, so a controller with an unknown template
// fails before any control exists.
const CDialogTemplate& templateOf(const IDialogController& controller) {
  const CDialogTemplate* layout = findDialogTemplate(controller.templateId());
  if (layout == nullptr) throw std::logic_error("no dialog template " + intToText(controller.templateId()));
  return *layout;
}

template <typename T>
std::optional<T> takeFront(std::deque<T>& queue) {
  if (queue.empty()) return std::nullopt;
  T front = std::move(queue.front());
  queue.pop_front();
  return front;
}

}  // namespace

// ---- CHeadlessToolkit ----

CHeadlessToolkit::CHeadlessToolkit(CWorkerPool& pool) : pool_(pool) {}
CHeadlessToolkit::~CHeadlessToolkit() = default;

// The controls are built before onInitDialog runs, because the controller fills them there. The
// controller has to outlive the window returned.
std::unique_ptr<CHeadlessDialog> CHeadlessToolkit::open(IDialogController& dialog) {
  auto window = std::make_unique<CHeadlessDialog>(*this, dialog);
  dialog.onInitDialog(*window);
  return window;
}

DialogResult CHeadlessToolkit::runModal(IDialogController& dialog) {
  // Recorded before the window opens, so a dialog comes ahead of those it opens itself.
  dialogsRun_.push_back(dialog.templateId());
  std::unique_ptr<CHeadlessDialog> window = open(dialog);
  // Taken only after onInitDialog has run, so a dialog opened from there takes its script first.
  // An empty script is used up as well and leaves the dialog to the Escape below.
  if (std::optional<Script> script = takeFront(scripts_); script && *script) (*script)(*window);
  if (!window->ended()) window->pressEscape();
  // A controller that ignores its cancel would hold a real window open; here
  // there is nobody left to end it.
  return window->result().value_or(DialogResult::Cancel);
}

void CHeadlessToolkit::queueOpenFileName(std::optional<std::string> path) { openAnswers_.push_back(std::move(path)); }
void CHeadlessToolkit::queueSaveFileName(std::optional<std::string> path) { saveAnswers_.push_back(std::move(path)); }
void CHeadlessToolkit::queueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
void CHeadlessToolkit::queueScript(Script script) { scripts_.push_back(std::move(script)); }

// Zero means that everything queued has been used; a test can check this to notice a question that
// was not asked.
std::size_t CHeadlessToolkit::pendingAnswers() const noexcept {
  return openAnswers_.size() + saveAnswers_.size() + answers_.size() + scripts_.size();
}

std::optional<std::string> CHeadlessToolkit::askOpenFileName() {
  // The queue holds optionals, so takeFront answers an optional of an optional: the outer is empty
  // when nothing was queued, the inner when a cancel was. Both come out as no path.
  return takeFront(openAnswers_).value_or(std::nullopt);
}

std::optional<std::string> CHeadlessToolkit::askSaveFileName() {
  return takeFront(saveAnswers_).value_or(std::nullopt);
}

MessageAnswer CHeadlessToolkit::showMessageBox(std::string_view text, std::string_view caption,
                                               MessageButtons buttons) {
  MessageAnswer answer = MessageAnswer::Ok;
  // An information box takes nothing from the queue, so a Yes queued for a later question is still
  // there when that question comes.
  if (buttons != MessageButtons::Ok) answer = takeFront(answers_).value_or(MessageAnswer::Cancel);
  boxes_.push_back(CBox{std::string(text), std::string(caption), buttons, answer});
  return answer;
}

void CHeadlessToolkit::beginProgress(std::string_view title, std::uint64_t totalBytes) {
  progress_.push_back(CProgress{std::string(title), totalBytes, {}, false});
}

void CHeadlessToolkit::reportProgress(std::uint64_t bytesDone) {
  // Goes to the pass begun last; with none begun, the report is dropped.
  if (!progress_.empty()) progress_.back().reports.push_back(bytesDone);
}

void CHeadlessToolkit::endProgress() {
  if (!progress_.empty()) progress_.back().ended = true;
}

// ---- CHeadlessDialog ----

CHeadlessDialog::CHeadlessDialog(CHeadlessToolkit& toolkit, IDialogController& controller)
    : toolkit_(toolkit), controller_(controller), template_(templateOf(controller)) {
  for (const CControlTemplate& layout : template_.controls) {
    // Labels and frames share kNoControlId, so they could not be told apart by id; without an
    // entry, asking for one ends in misuse().
    if (layout.id == kNoControlId) continue;
    // Edits start with the template's text, and lists with -1, no entry selected. The control
    // keeps a pointer into the template, which must outlive the window.
    controls_.push_back(CControl{&layout, std::string(layout.text), false, {}, false, -1, {}});
  }
}

CHeadlessDialog::~CHeadlessDialog() = default;

CHeadlessDialog::CControl& CHeadlessDialog::control(int id) {
  // Reuses the const search; dropping const is allowed because this object is not const here.
  return const_cast<CControl&>(std::as_const(*this).control(id));
}

const CHeadlessDialog::CControl& CHeadlessDialog::control(int id) const {
  for (const CControl& each : controls_) {
    if (each.layout->id == id) return each;
  }
  misuse(template_, id, "no such control");
}

CHeadlessDialog::CControl& CHeadlessDialog::list(int id) {
  return const_cast<CControl&>(std::as_const(*this).list(id));
}

const CHeadlessDialog::CControl& CHeadlessDialog::list(int id) const {
  const CControl& found = control(id);
  const ControlKind kind = found.layout->kind;
  if (kind != ControlKind::DropDownList && kind != ControlKind::ListBox) misuse(template_, id, "not a list");
  return found;
}

// Does the sort that fillList put off, at the first call that needs the entries in order. Indexes
// already chosen stay as they are, since they mean places in the sorted list: after filling with
// "b" and "a", selecting 0 and reading the text gives "a".
const CHeadlessDialog::CControl& CHeadlessDialog::sortedList(int id) const {
  const CControl& found = list(id);
  if (found.sortPending) {
    sortForList(found.entries, toolkit_.pool());
    found.sortPending = false;
  }
  return found;
}

CHeadlessDialog::CControl& CHeadlessDialog::multipleList(int id) {
  return const_cast<CControl&>(std::as_const(*this).multipleList(id));
}

const CHeadlessDialog::CControl& CHeadlessDialog::multipleList(int id) const {
  const CControl& found = list(id);
  if (!found.layout->has(kStyleExtendedSelection)) misuse(template_, id, "not a multiple-selection list");
  return found;
}

void CHeadlessDialog::click(int id) {
  // Tested before the look-up, so once the dialog has ended even an unknown id is ignored rather
  // than raised.
  if (ended()) return;
  CControl& clicked = control(id);
  if (clicked.layout->has(kStyleDisabled)) return;
  switch (clicked.layout->kind) {
    case ControlKind::PushButton: controller_.onButton(id); return;
    case ControlKind::CheckBox: clicked.checked = !clicked.checked; return;
    case ControlKind::RadioButton:
      for (CControl& each : controls_) {
        if (each.layout->kind == ControlKind::RadioButton) each.checked = false;
      }
      clicked.checked = true;
      return;
    default: misuse(template_, id, "cannot be clicked");
  }
}

// Presses the first default button in template order, through click(), so a disabled one does
// nothing. Without a default button the key has no effect.
void CHeadlessDialog::pressEnter() {
  for (const CControl& each : controls_) {
    if (each.layout->kind == ControlKind::PushButton && each.layout->has(kStyleDefaultButton)) {
      click(each.layout->id);
      return;
    }
  }
}

void CHeadlessDialog::pressEscape() {
  // Whether the dialog ends is the controller's decision; a result appears only if it calls
  // endDialog.
  if (!ended()) controller_.onCancel();
}

void CHeadlessDialog::choose(int id, int index) {
  // selectListEntry passes silently over a multiple-selection list, so the wrong kind is raised
  // here, where a test would otherwise go on with nothing chosen.
  if (list(id).layout->has(kStyleExtendedSelection)) misuse(template_, id, "not a drop-down list");
  selectListEntry(id, index);
}

bool CHeadlessDialog::chooseText(int id, std::string_view text) {
  // The place found is used as the selected index, so the entries must be in their final order
  // first. The whole text has to match, the first of equal entries is taken, and a miss leaves the
  // selection alone.
  const CListTexts& entries = sortedList(id).entries;
  const auto found = std::find(entries.begin(), entries.end(), text);
  if (found == entries.end()) return false;
  choose(id, static_cast<int>(found - entries.begin()));
  return true;
}

void CHeadlessDialog::selectEntries(int id, const std::vector<int>& indexes) {
  CControl& target = multipleList(id);
  // The new marks replace the old ones. They are set one by one, so indexes 0 and 9 on a list of
  // three raise an error with 0 already marked.
  std::fill(target.marked.begin(), target.marked.end(), false);
  for (const int index : indexes) {
    if (index < 0 || static_cast<std::size_t>(index) >= target.marked.size()) misuse(template_, id, "no such entry");
    target.marked[static_cast<std::size_t>(index)] = true;
  }
}

std::vector<std::string> CHeadlessDialog::listEntries(int id) const { return sortedList(id).entries.strings(); }

void CHeadlessDialog::clearList(int id) {
  CControl& target = list(id);
  target.entries.clear();
  target.sortPending = false;
  target.marked.clear();
  target.selected = -1;
}

void CHeadlessDialog::addListEntry(int id, std::string_view text) {
  // Called for its sorting alone: sortedInsertIndex needs ordered entries. A list filled with "c"
  // and "a" becomes "a", "c" first, and "b" then goes in at 1.
  sortedList(id);
  CControl& target = list(id);
  const std::size_t at =
      target.layout->has(kStyleSorted) ? sortedInsertIndex(target.entries, text) : target.entries.size();
  target.entries.insert(at, text);
  // The marks run parallel to the entries, so one goes in at the same place; otherwise later marks
  // would belong to the wrong entries.
  target.marked.insert(target.marked.begin() + static_cast<std::ptrdiff_t>(at), false);
  // With entry 2 selected, an insertion at 1 moves the selection to 3 and one at 3 leaves it. No
  // selection, -1, is below any place and stays.
  if (target.selected >= static_cast<int>(at)) ++target.selected;  // the selection stays on its entry
}

void CHeadlessDialog::fillList(int id, CListTexts texts) {
  CControl& target = list(id);
  target.entries = std::move(texts);
  // Only noted here and done by sortedList, so a long list that is filled but not looked at costs
  // no sort.
  target.sortPending = target.layout->has(kStyleSorted);
  target.marked.assign(target.entries.size(), false);
  target.selected = -1;
}

void CHeadlessDialog::selectListEntry(int id, int index) {
  CControl& target = list(id);
  if (target.layout->has(kStyleExtendedSelection)) return;
  // The sign is tested before the cast, which would turn -1 into a huge number. In a list of
  // three, both -1 and 3 select none. A pending sort does not matter, as it leaves the size the
  // same.
  const bool inside = index >= 0 && static_cast<std::size_t>(index) < target.entries.size();
  target.selected = inside ? index : -1;
}

int CHeadlessDialog::selectedListIndex(int id) const {
  const CControl& target = list(id);
  if (target.layout->has(kStyleExtendedSelection)) misuse(template_, id, "not a drop-down list");
  return target.selected;
}

std::string CHeadlessDialog::selectedListText(int id) const {
  const int index = selectedListIndex(id);
  // The index is a place in the sorted list, so the text has to be read through sortedList.
  return index < 0 ? std::string() : std::string(sortedList(id).entries[static_cast<std::size_t>(index)]);
}

int CHeadlessDialog::selectedListCount(int id) const {
  const std::vector<bool>& marked = multipleList(id).marked;
  return static_cast<int>(std::count(marked.begin(), marked.end(), true));
}

std::vector<int> CHeadlessDialog::selectedListIndexes(int id) const {
  const std::vector<bool>& marked = multipleList(id).marked;
  std::vector<int> indexes;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    if (marked[i]) indexes.push_back(static_cast<int>(i));
  }
  return indexes;
}

// Sets this one control and nothing else: unlike a click, checking a radio button leaves the
// others checked, and a disabled control is set too.
void CHeadlessDialog::setChecked(int id, bool checked) {
  CControl& target = control(id);
  const ControlKind kind = target.layout->kind;
  if (kind != ControlKind::CheckBox && kind != ControlKind::RadioButton) misuse(template_, id, "not a button to check");
  target.checked = checked;
}

bool CHeadlessDialog::isChecked(int id) const {
  const CControl& target = control(id);
  const ControlKind kind = target.layout->kind;
  if (kind != ControlKind::CheckBox && kind != ControlKind::RadioButton) misuse(template_, id, "not a button to check");
  return target.checked;
}

void CHeadlessDialog::setControlText(int id, std::string_view text) {
  CControl& target = control(id);
  if (target.layout->kind != ControlKind::Edit) misuse(template_, id, "not an edit field");
  target.text.assign(text);
}

std::string CHeadlessDialog::controlText(int id) const {
  const CControl& target = control(id);
  if (target.layout->kind != ControlKind::Edit) misuse(template_, id, "not an edit field");
  return target.text;
}

std::optional<std::string> CHeadlessDialog::askOpenFileName() { return toolkit_.askOpenFileName(); }
std::optional<std::string> CHeadlessDialog::askSaveFileName() { return toolkit_.askSaveFileName(); }

MessageAnswer CHeadlessDialog::showMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons) {
  return toolkit_.showMessageBox(text, caption, buttons);
}

void CHeadlessDialog::endDialog(DialogResult result) {
  // The first result stands: a Cancel after an Ok changes nothing.
  if (!result_) result_ = result;
}

void CHeadlessDialog::setWindowIcon(int iconId) { iconId_ = iconId; }

// Progress is kept in the toolkit, so a test can still read it after this window is gone.
void CHeadlessDialog::beginProgress(std::string_view title, std::uint64_t totalBytes) {
  toolkit_.beginProgress(title, totalBytes);
}
void CHeadlessDialog::reportProgress(std::uint64_t bytesDone) { toolkit_.reportProgress(bytesDone); }
void CHeadlessDialog::endProgress() { toolkit_.endProgress(); }

// A nested dialog draws on the same queues and records as this one, so its script and answers must
// be queued in the order they come up.
DialogResult CHeadlessDialog::runModal(IDialogController& dialog) { return toolkit_.runModal(dialog); }
