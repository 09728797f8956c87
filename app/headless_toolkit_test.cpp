/*
 * Plays the user against a toolkit without real windows. A test opens a window on a recording
 * controller, or runs one modally, acts through the window's methods, then checks both the
 * window's state and the events that reached the controller. The toolkit keeps what is not tied to
 * one window: queued answers and scripts, the boxes shown, the progress runs and the modal dialogs
 * run. A controller learns its dialog at initialization, so that event has to come before a cancel
 * or a button handler.
 */
#include "app/headless_toolkit.h"

#include <stdexcept>

#include "app/dialog_resources.h"
#include "base/test_support.h"

namespace {

// A controller that records its events and lets each test decide what its
// buttons do.
class CRecordingController : public IDialogController {
public:
  explicit CRecordingController(int templateId) : templateId_(templateId) {}

  int templateId() const override { return templateId_; }
  void onInitDialog(IDialogToolkit& dialog) override {
    // Kept because onButton and onCancel are handed no dialog of their own.
    dialog_ = &dialog;
    events.push_back("init");
    // Both hooks are optional: calling an empty std::function throws, so each is tested first.
    if (onInit) onInit(dialog);
  }
  void onButton(int id) override {
    events.push_back("button " + std::to_string(id));
    if (onPress) onPress(*dialog_, id);
  }
  void onCancel() override {
    events.push_back("cancel");
    // Ending the dialog is left to the controller; the Cancel result the tests see after an escape
    // or an unscripted modal run comes from this call.
    dialog_->endDialog(DialogResult::Cancel);
  }

  std::vector<std::string> events;
  std::function<void(IDialogToolkit&)> onInit;
  std::function<void(IDialogToolkit&, int)> onPress;

private:
  int templateId_;
  // Null until onInitDialog; onCancel uses it unchecked, onButton only when onPress is set.
  IDialogToolkit* dialog_ = nullptr;
};

using Texts = std::vector<std::string>;

}  // namespace

TEST(HeadlessToolkit, ControlsStartInTheirTemplateState) {
  CHeadlessToolkit toolkit;
  CRecordingController controller(kTemplateMain);
  auto window = toolkit.open(controller);
  // The init event has been delivered by the time open returns, so a test can act on the window at
  // once.
  EXPECT_EQ(controller.events, Texts{"init"});
  EXPECT_FALSE(window->ended());
  EXPECT_EQ(window->selectedListIndex(kIdSourceColumn), -1);
  EXPECT_EQ(window->selectedListText(kIdSourceColumn), "");
  EXPECT_FALSE(window->isChecked(kIdCreateNodes));
  EXPECT_EQ(window->controlText(kIdGraphName), "");
  EXPECT_EQ(window->dialogTemplate().id, kTemplateMain);
}

TEST(HeadlessToolkit, SortedListsKeepListTextOrderOthersInsertionOrder) {
  CHeadlessToolkit toolkit;
  CRecordingController controller(kTemplateMain);
  auto window = toolkit.open(controller);
  // The same arrivals go to a sorted and an unsorted list. "Agent" and "agent" tie once folded,
  // and then 'A' (0x41) comes before 'a' (0x61).
  for (const int id : {kIdSourceNodeSet, kIdSourceColumn}) {
    for (const char* text : {"task", "Agent", "event", "agent"}) window->addListEntry(id, text);
  }
  EXPECT_EQ(window->listEntries(kIdSourceNodeSet), (Texts{"Agent", "agent", "event", "task"}));
  EXPECT_EQ(window->listEntries(kIdSourceColumn), (Texts{"task", "Agent", "event", "agent"}));

  window->fillList(kIdGraphs, {"b", "A", "a"});
  EXPECT_EQ(window->listEntries(kIdGraphs), (Texts{"A", "a", "b"}));
  window->fillList(kIdTargetColumn, {"b", "A", "a"});
  EXPECT_EQ(window->listEntries(kIdTargetColumn), (Texts{"b", "A", "a"}));

  // A filled sorted list is put in order when first read; a selection and
  // an entry added before that read see the order all the same.
  window->fillList(kIdGraphs, {"b", "A", "a"});
  // The index counts in sorted order A, a, b, so 2 picks "b" and not the "a" that was given third.
  // "B" then goes in just before "b", which moves the selection from 2 to 3.
  window->selectListEntry(kIdGraphs, 2);
  window->addListEntry(kIdGraphs, "B");
  EXPECT_EQ(window->selectedListText(kIdGraphs), "b");
  EXPECT_EQ(window->selectedListIndex(kIdGraphs), 3);
  EXPECT_EQ(window->listEntries(kIdGraphs), (Texts{"A", "a", "B", "b"}));
  // Cleared before its first read: neither "d" nor "c" may turn up again once "e" is added.
  window->fillList(kIdGraphs, {"d", "c"});
  window->clearList(kIdGraphs);
  window->addListEntry(kIdGraphs, "e");
  EXPECT_EQ(window->listEntries(kIdGraphs), (Texts{"e"}));
}

TEST(HeadlessToolkit, SelectionOfDropDownLists) {
  CHeadlessToolkit toolkit;
  CRecordingController controller(kTemplateMain);
  auto window = toolkit.open(controller);
  window->selectListEntry(kIdSourceNodeSet, 0);  // empty list: nothing to select
  EXPECT_EQ(window->selectedListIndex(kIdSourceNodeSet), -1);

  window->fillList(kIdSourceNodeSet, {"role", "agent"});
  window->selectListEntry(kIdSourceNodeSet, 0);
  EXPECT_EQ(window->selectedListText(kIdSourceNodeSet), "agent");
  window->addListEntry(kIdSourceNodeSet, "actor");  // inserted before the selection, which stays on its entry
  EXPECT_EQ(window->selectedListText(kIdSourceNodeSet), "agent");
  EXPECT_EQ(window->selectedListIndex(kIdSourceNodeSet), 1);
  // The entries are now actor, agent, role, so 3 is one past the last. Such a request drops the
  // selection on "agent" rather than leaving it there.
  window->selectListEntry(kIdSourceNodeSet, 3);
  EXPECT_EQ(window->selectedListIndex(kIdSourceNodeSet), -1);

  // chooseText looks for the exact text and reports whether it was found: "role" stands at 2,
  // while "Role" differs in case and matches nothing.
  EXPECT_TRUE(window->chooseText(kIdSourceNodeSet, "role"));
  EXPECT_EQ(window->selectedListIndex(kIdSourceNodeSet), 2);
  EXPECT_FALSE(window->chooseText(kIdSourceNodeSet, "Role"));
  window->clearList(kIdSourceNodeSet);
  EXPECT_EQ(window->selectedListIndex(kIdSourceNodeSet), -1);
}

TEST(HeadlessToolkit, MultipleSelectionListIgnoresSingleSelectionRequests) {
  CHeadlessToolkit toolkit;
  CRecordingController controller(kTemplateCreateKey);
  auto window = toolkit.open(controller);
  window->fillList(kIdKeyColumns, {"c", "a", "b"});
  // The request is passed over without a throw, whereas asking this list for its one selected
  // index, at the end of the test, does throw.
  window->selectListEntry(kIdKeyColumns, 0);
  EXPECT_EQ(window->selectedListCount(kIdKeyColumns), 0);
  EXPECT_EQ(window->listEntries(kIdKeyColumns), (Texts{"c", "a", "b"}));

  // Given as 2, 0 but read back as 0, 2: the indexes come in list order, not in the order of
  // selecting.
  window->selectEntries(kIdKeyColumns, {2, 0});
  EXPECT_EQ(window->selectedListCount(kIdKeyColumns), 2);
  EXPECT_EQ(window->selectedListIndexes(kIdKeyColumns), (std::vector<int>{0, 2}));
  EXPECT_THROW(window->selectedListIndex(kIdKeyColumns), std::logic_error);
}

TEST(HeadlessToolkit, ClicksToggleCheckBoxesGroupRadioButtonsAndPressButtons) {
  CHeadlessToolkit toolkit;
  CRecordingController controller(kTemplateCreateKey);
  auto window = toolkit.open(controller);
  window->click(kIdKeyNumeric);
  EXPECT_TRUE(window->isChecked(kIdKeyNumeric));
  // A click on one radio button clears the other of its group, as it would for a user; setChecked
  // below does not.
  window->click(kIdKeyCatenation);
  EXPECT_FALSE(window->isChecked(kIdKeyNumeric));
  EXPECT_TRUE(window->isChecked(kIdKeyCatenation));
  window->setChecked(kIdKeyNumeric, true);  // a program's own call does not clear the others
  EXPECT_TRUE(window->isChecked(kIdKeyCatenation));

  // Enter arrives as "button 3", the same event a click on kIdKeySave gives. The cancel button is
  // an ordinary button event and, with no onPress set, leaves the window open; escape goes to
  // onCancel, which ends it. The radio clicks before left no event.
  window->pressEnter();
  window->click(kIdKeyCancel);
  window->pressEscape();
  EXPECT_EQ(controller.events, (Texts{"init", "button 3", "button 2", "cancel"}));
  EXPECT_EQ(window->result(), DialogResult::Cancel);
  window->click(kIdKeySave);  // ended: nothing more arrives
  EXPECT_EQ(controller.events.size(), 4u);

  CRecordingController main(kTemplateMain);
  auto mainWindow = toolkit.open(main);
  mainWindow->click(kIdCreateNodes);
  EXPECT_TRUE(mainWindow->isChecked(kIdCreateNodes));
  mainWindow->click(kIdCreateNodes);
  EXPECT_FALSE(mainWindow->isChecked(kIdCreateNodes));
  mainWindow->click(kIdTablePath);  // disabled: nothing happens
  // Neither the two check box clicks nor the one on the disabled control reached onButton.
  EXPECT_EQ(main.events, Texts{"init"});
}

TEST(HeadlessToolkit, AnswersAreTakenInOrderAndBoxesRecorded) {
  CHeadlessToolkit toolkit;
  CRecordingController controller(kTemplateMain);
  auto window = toolkit.open(controller);
  toolkit.queueOpenFileName("/a.csv");
  toolkit.queueOpenFileName(std::nullopt);
  toolkit.queueSaveFileName("/b.xml");
  toolkit.queueAnswer(MessageAnswer::No);
  // A queued std::nullopt, a cancelled file dialog, counts as an answer like the others.
  EXPECT_EQ(toolkit.pendingAnswers(), 4u);

  EXPECT_EQ(window->askOpenFileName(), "/a.csv");
  EXPECT_EQ(window->askOpenFileName(), std::nullopt);
  // The save name and the message answer are still waiting here, so a request is not served with
  // an answer of another kind.
  EXPECT_EQ(window->askOpenFileName(), std::nullopt);  // none left: cancelled
  EXPECT_EQ(window->askSaveFileName(), "/b.xml");
  // An Ok box does not use up the queued No, which is still there for the next question. With
  // nothing left, the third box answers Cancel.
  EXPECT_EQ(window->showMessageBox("info", "Tabulink", MessageButtons::Ok), MessageAnswer::Ok);
  EXPECT_EQ(window->showMessageBox("sure?", "Tabulink", MessageButtons::YesNoCancel), MessageAnswer::No);
  EXPECT_EQ(window->showMessageBox("again?", "Tabulink", MessageButtons::YesNoCancel), MessageAnswer::Cancel);
  EXPECT_EQ(toolkit.pendingAnswers(), 0u);

  // ASSERT, since the lines below index into the boxes. The Ok box is recorded too, which puts
  // "sure?" at 1.
  ASSERT_EQ(toolkit.boxes().size(), 3u);
  EXPECT_EQ(toolkit.boxes()[1].text, "sure?");
  EXPECT_EQ(toolkit.boxes()[1].caption, "Tabulink");
  EXPECT_EQ(toolkit.boxes()[1].buttons, MessageButtons::YesNoCancel);
  EXPECT_EQ(toolkit.boxes()[1].answer, MessageAnswer::No);
}

TEST(HeadlessToolkit, ModalDialogsRunTheirScriptAndAreCancelledWhenLeftOpen) {
  CHeadlessToolkit toolkit;
  CRecordingController key(kTemplateCreateKey);
  key.onInit = [](IDialogToolkit& dialog) { dialog.fillList(kIdKeyColumns, {"a", "b"}); };
  key.onPress = [](IDialogToolkit& dialog, int id) {
    if (id == kIdKeySave) dialog.endDialog(DialogResult::Ok);
  };
  // The script runs inside runModal, after onInit has filled the list, and its click leads through
  // onPress to endDialog, which sets the result runModal returns.
  toolkit.queueScript([](CHeadlessDialog& window) {
    EXPECT_EQ(window.listEntries(kIdKeyColumns), (Texts{"a", "b"}));
    window.click(kIdKeySave);
  });
  EXPECT_EQ(toolkit.runModal(key), DialogResult::Ok);
  EXPECT_EQ(key.events, (Texts{"init", "button 3"}));

  // The controller is used again, so its old events are dropped; the second run sends init anew.
  // The one script was spent on the first run.
  key.events.clear();
  EXPECT_EQ(toolkit.runModal(key), DialogResult::Cancel);  // no script: the user cancels
  EXPECT_EQ(key.events, (Texts{"init", "cancel"}));
  EXPECT_EQ(toolkit.dialogsRun(), (std::vector<int>{kTemplateCreateKey, kTemplateCreateKey}));
}

TEST(HeadlessToolkit, ProgressIsRecordedAndMisuseIsLoud) {
  CHeadlessToolkit toolkit;
  CRecordingController controller(kTemplateMain);
  auto window = toolkit.open(controller);
  window->beginProgress("Reading", 100);
  window->reportProgress(40);
  window->reportProgress(100);
  window->endProgress();
  // One begin and end pair makes one record, with its reports kept in order as given, not as
  // differences.
  ASSERT_EQ(toolkit.progress().size(), 1u);
  EXPECT_EQ(toolkit.progress()[0].totalBytes, 100u);
  EXPECT_EQ(toolkit.progress()[0].reports, (std::vector<std::uint64_t>{40, 100}));
  EXPECT_TRUE(toolkit.progress()[0].ended);

  window->setWindowIcon(kIconApplication);
  EXPECT_EQ(window->windowIcon(), kIconApplication);

  EXPECT_THROW(window->controlText(9999), std::logic_error);
  EXPECT_THROW(window->controlText(kIdLoadTable), std::logic_error);
  // kIdGraphs is a list that selects a single entry, so neither isChecked nor the plural
  // selectedListIndexes fits it. Throwing keeps a mistaken id from passing as a real state, such
  // as "not checked".
  EXPECT_THROW(window->isChecked(kIdGraphs), std::logic_error);
  EXPECT_THROW(window->clearList(kIdGraphName), std::logic_error);
  EXPECT_THROW(window->selectedListIndexes(kIdGraphs), std::logic_error);
}
