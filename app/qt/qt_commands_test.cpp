// The dialog's commands driven through the real widgets of the window, with
// the file-dialog and message-box answers given through the prompts seam.
// What each command does is tested headless beside the commands; here the
// point is that the window carries it: buttons reach the controller, the
// controls it fills show it, and what the user picks gets back to it.

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/dialog_resources.h"
#include "app/dialog_test_support.h"
#include "app/qt/qt_dialog.h"
#include "app/qt/qt_test_support.h"
#include "app/tabulink_dlg.h"

using namespace tabulink_testing;

namespace {

using Texts = std::vector<std::string>;

// Fixture that builds the main dialog's controller and its real window for each test, with
// scripted prompts answering in place of the user. Tests press buttons and pick entries on the
// widgets, then read the result back from the widgets, the recorded prompts or the files written.
class QtCommandsTest : public ::testing::Test {
protected:
  // The comma expression calls testApplication() first and then yields dialog_, because Qt needs
  // its application object before any widget is constructed.
  QtCommandsTest() : window_((testApplication(), dialog_), prompts_) {
    // start() delivers the controller's initialisation without entering an event loop as run()
    // would, so control returns to the test with the window still open.
    window_.start();
    window_.show();
  }

  template <typename Widget = QWidget>
  Widget* widget(int id) const {
    // The cast is unchecked: the caller must name the control's real widget class, and the id must
    // exist, since controlWidget() gives null for an unknown one.
    return static_cast<Widget*>(window_.controlWidget(id));
  }
  // click() emits its signal synchronously, so the whole command, including a modal dialog it
  // opens, has finished when this returns. A disabled button ignores the click.
  void press(int id) const { widget<QPushButton>(id)->click(); }
  // Reads the rows through the combo box's model, so the texts come in displayed order, which for
  // a sorted list is not the order they were added.
  Texts items(int id) const {
    Texts texts;
    for (int i = 0; i < widget<QComboBox>(id)->count(); ++i)
      texts.push_back(widget<QComboBox>(id)->itemText(i).toStdString());
    return texts;
  }
  std::string current(int id) const { return widget<QComboBox>(id)->currentText().toStdString(); }
  void pick(int id, const char* text) const {
    const int index = widget<QComboBox>(id)->findText(text);
    // A failed ASSERT leaves only this helper; the calling test carries on with the old selection.
    ASSERT_GE(index, 0) << text;
    widget<QComboBox>(id)->setCurrentIndex(index);
  }
  std::string lastBox() const { return prompts_.boxes().empty() ? "" : prompts_.boxes().back().text; }

  static void saveScreenshot(QWidget& window, const char* name) {
    QDir().mkpath(TABULINK_SCREENSHOT_DIR);
    window.grab().save(QString(TABULINK_SCREENSHOT_DIR) + "/" + name);
  }

  // Declaration order matters: stateHome_ takes its path from dir_, and window_ keeps references
  // to prompts_ and dialog_. Destruction runs in reverse, so the window goes before what it refers
  // to.
  TempDir dir_;
  CStateHome stateHome_{(dir_.path() / "state").string()};
  CScriptedPrompts prompts_;
  CTabulinkDlg dialog_;
  CQtDialog window_;
};

// The header mixes case and stray spaces to show that column names come out trimmed and in lower
// case. carol is both a name and a boss, so she can turn up in two node sets.
constexpr std::string_view kTable =
    "Name, Boss ,DEPT\r\n"
    "alice,carol,sales\r\n"
    "bob,carol,sales\r\n"
    "carol,dana,board\r\n";

}  // namespace

TEST_F(QtCommandsTest, TheMainDialogStartsWithTheNodeSetChoicesSortedAndCreateNodesChecked) {
  for (const int id : {kIdSourceNodeSet, kIdTargetNodeSet, kIdAttributeNodeSet}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(items(id),
              (Texts{"agent", "event", "knowledge", "location", "organization", "resource", "role", "task"}));
    EXPECT_EQ(current(id), "agent");
  }
  EXPECT_TRUE(widget<QCheckBox>(kIdCreateNodes)->isChecked());
  EXPECT_EQ(items(kIdGraphs), Texts{});
  EXPECT_FALSE(window_.windowIcon().isNull());
}

// One session in sequence: each step relies on the state the previous one left, and the saved file
// is what the last step loads.
TEST_F(QtCommandsTest, LoadTableAddGraphAddAttributeClearAndSaveRunFromTheirButtons) {
  const std::string table = dir_.file("team.csv");
  writeFile(table, kTable);
  prompts_.queueFileName(table);
  press(kIdLoadTable);
  EXPECT_EQ(widget<QLineEdit>(kIdTablePath)->text().toStdString(), table);
  // Loading fills the four column lists alike, in file order rather than sorted, and selects the
  // first column in each.
  for (const int id : {kIdSourceColumn, kIdTargetColumn, kIdNodeColumn, kIdValueColumn}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(items(id), (Texts{"name", "boss", "dept"}));
    EXPECT_EQ(current(id), "name");
  }

  // The user's picks, made on the widgets, are what the command reads.
  pick(kIdTargetColumn, "boss");
  pick(kIdTargetNodeSet, "organization");
  widget<QLineEdit>(kIdGraphName)->setText("reports");
  press(kIdAddGraph);
  EXPECT_EQ(items(kIdGraphs), Texts{"agent x organization : reports"});
  EXPECT_EQ(current(kIdGraphs), "agent x organization : reports");
  // Names become agents and bosses organizations. carol is boss in two rows but gives one
  // organization node, and a separate agent node for her own row, so three sources and two targets
  // make five entries.
  EXPECT_EQ(items(kIdNodes),
            (Texts{"agent:alice", "agent:bob", "agent:carol", "organization:carol", "organization:dana"}));
  EXPECT_EQ(current(kIdNodes), "agent:alice");

  pick(kIdValueColumn, "dept");
  widget<QLineEdit>(kIdAttributeName)->setText("department");
  press(kIdAddAttribute);
  // Node column and attribute node set were left at name and agent, so only the agent nodes gain
  // the attribute; organization:carol stays bare although agent:carol has it.
  EXPECT_EQ(items(kIdNodes), (Texts{"agent:alice[department]", "agent:bob[department]", "agent:carol[department]",
                                    "organization:carol", "organization:dana"}));
  saveScreenshot(window_, "main_dialog.png");

  // Clear Network answered No changes nothing.
  prompts_.queueAnswer(QMessageBox::No);
  press(kIdClearNetwork);
  EXPECT_EQ(lastBox(), "Are you sure you want to clear the network?");
  EXPECT_EQ(items(kIdGraphs).size(), 1u);
  // Checks the network itself as well, since the list alone could be unchanged while the data was
  // gone.
  EXPECT_EQ(dialog_.network().graphs.size(), 1u);

  const std::string saved = dir_.file("team.xml");
  prompts_.queueFileName(saved);
  press(kIdSaveNetwork);
  EXPECT_TRUE(readFile(saved).starts_with("<?xml")) << readFile(saved).substr(0, 80);
  EXPECT_EQ(prompts_.fileDialogs().back().mode, QFileDialog::AcceptSave);

  prompts_.queueAnswer(QMessageBox::Yes);
  press(kIdClearNetwork);
  EXPECT_EQ(items(kIdGraphs), Texts{});
  EXPECT_EQ(items(kIdNodes), Texts{});

  // The saved network comes back into the lists.
  prompts_.queueFileName(saved);
  press(kIdLoadNetwork);
  EXPECT_EQ(prompts_.fileDialogs().back().mode, QFileDialog::AcceptOpen);
  EXPECT_EQ(items(kIdGraphs), Texts{"agent x organization : reports"});
  EXPECT_EQ(items(kIdNodes).size(), 5u);
  // Loading and saving raised no box of their own, so a failure in either would show up here.
  EXPECT_EQ(prompts_.boxes().size(), 2u);  // the two questions
  EXPECT_TRUE(prompts_.allAnswersTaken());
  EXPECT_FALSE(window_.dialogResult().has_value());
}

TEST_F(QtCommandsTest, AFailedLoadShowsLoadErrorWithTheMessageAsCaption) {
  prompts_.queueFileName(dir_.file("missing.csv"));
  press(kIdLoadTable);
  ASSERT_EQ(prompts_.boxes().size(), 1u);
  EXPECT_EQ(prompts_.boxes()[0].text, "Load Error");
  EXPECT_EQ(prompts_.boxes()[0].caption, "Could not open the file");
  EXPECT_EQ(prompts_.boxes()[0].buttons, QMessageBox::Ok);
  EXPECT_EQ(items(kIdSourceColumn), Texts{});

  // Cancel in the file dialog of Load Network: nothing happens.
  press(kIdLoadNetwork);
  // No file name is queued for this press, and the unchanged box count shows that cancelling is
  // not reported as an error.
  EXPECT_EQ(prompts_.boxes().size(), 1u);
  EXPECT_EQ(prompts_.fileDialogs().size(), 2u);
}

TEST_F(QtCommandsTest, CreateKeyFieldRunsTheCreateKeyDialogAsASecondModalWindow) {
  const std::string table = dir_.file("team.csv");
  writeFile(table, kTable);
  prompts_.queueFileName(table);
  press(kIdLoadTable);

  const std::string keys = dir_.file("keys.csv");
  bool driven = false;
  // Must be armed before the press below, which does not return until the Create Key dialog ends.
  // The zero timer fires inside that dialog's own event loop and plays the user there.
  QTimer::singleShot(0, [&] {
    auto* keyWindow = qobject_cast<CQtDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(keyWindow, nullptr);
    ASSERT_EQ(keyWindow->dialogTemplate().id, kTemplateCreateKey);
    EXPECT_EQ(keyWindow->parentWidget(), &window_);
    auto* columns = static_cast<QListWidget*>(keyWindow->controlWidget(kIdKeyColumns));
    ASSERT_EQ(columns->count(), 3);
    EXPECT_EQ(columns->item(0)->text(), "name");
    EXPECT_TRUE(columns->selectedItems().isEmpty());
    EXPECT_FALSE(static_cast<QRadioButton*>(keyWindow->controlWidget(kIdKeyNumeric))->isChecked());
    // Row 2 is dept, the column the keys are made from.
    columns->item(2)->setSelected(true);
    static_cast<QRadioButton*>(keyWindow->controlWidget(kIdKeyNumeric))->click();
    saveScreenshot(*keyWindow, "create_key_dialog.png");
    prompts_.queueFileName(keys);
    // Save asks for the file name queued just above, writes the keys and ends the dialog, which
    // lets the blocked press return.
    static_cast<QPushButton*>(keyWindow->controlWidget(kIdKeySave))->click();
    driven = true;
  });
  press(kIdCreateKeyField);
  EXPECT_TRUE(driven);
  // Numeric keys count distinct values in order of first appearance: sales, sales, board gives 1,
  // 1, 2. Alphabetical numbering would have given board 1.
  EXPECT_EQ(readFile(keys), "Key\r\n1\r\n1\r\n2\r\n");
  EXPECT_TRUE(prompts_.boxes().empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the Create Key dialog is gone
}

TEST_F(QtCommandsTest, EscapeInTheCreateKeyDialogEndsOnlyThatDialog) {
  const std::string table = dir_.file("team.csv");
  writeFile(table, kTable);
  prompts_.queueFileName(table);
  press(kIdLoadTable);
  QTimer::singleShot(0, [] {
    QWidget* keyWindow = QApplication::activeModalWidget();
    ASSERT_NE(keyWindow, nullptr);
    // Qt turns Escape into reject(), which CQtDialog passes to the controller of the window that
    // got the key, so the main dialog's controller is not asked to cancel.
    QTest::keyClick(keyWindow, Qt::Key_Escape);
  });
  press(kIdCreateKeyField);
  EXPECT_TRUE(prompts_.fileDialogs().size() == 1);  // Load Table's only
  EXPECT_FALSE(window_.dialogResult().has_value());
  EXPECT_TRUE(window_.isVisible());
}
