/*
 * Drives the Create Key dialog through a headless toolkit, mostly by way of the main dialog's
 * button, and checks the key files, the message boxes and the dialog's result. Each test queues
 * its answers to the file prompt and a script of user actions before the click that uses them.
 * Boxes add up over a test and are compared as text, a bar and the caption.
 */
#include "app/create_key_dlg.h"

#include "app/dialog_test_support.h"

using namespace tabulink_testing;

namespace {

class CreateKeyDlgTest : public DialogTest {
protected:
  // Opens the Create Key dialog from the main one, with the user's actions.
  void createKeyField(CHeadlessToolkit::Script script) {
    // The click runs the dialog modally and returns after it has ended, so the script has to be
    // waiting beforehand.
    toolkit_.queueScript(std::move(script));
    window_->click(kIdCreateKeyField);
  }
};

}  // namespace

TEST_F(CreateKeyDlgTest, NeedsATableFirst) {
  window_->click(kIdCreateKeyField);
  EXPECT_EQ(boxes(), Texts{"Specify a table filename.|Tabulink"});
  // The main dialog refuses before it runs the modal one, so no template is recorded.
  EXPECT_TRUE(toolkit_.dialogsRun().empty());

  // Opened on its own without a path, it says the same and stays open.
  CTable table;
  table.columnNames = {"a"};
  CCreateKeyDlg keys(table);
  auto window = toolkit_.open(keys);
  // Two boxes: the one from the main dialog's refusal and a second from onInitDialog.
  EXPECT_EQ(boxes(), Texts(2, "Specify a table filename.|Tabulink"));
  EXPECT_FALSE(window->ended());
}

TEST_F(CreateKeyDlgTest, OpensWithTheColumnsInTableOrderNoneSelectedNoKindChecked) {
  loadTable("Zeta,alpha,Mid\r\n");
  bool ran = false;
  createKeyField([&](CHeadlessDialog& keys) {
    ran = true;
    // Loading has put the names in lower case, but their order is the table's, not the alphabet's.
    EXPECT_EQ(keys.listEntries(kIdKeyColumns), (Texts{"zeta", "alpha", "mid"}));
    EXPECT_EQ(keys.selectedListCount(kIdKeyColumns), 0);
    EXPECT_FALSE(keys.isChecked(kIdKeyNumeric));
    EXPECT_FALSE(keys.isChecked(kIdKeyCatenation));
    keys.click(kIdKeyCancel);
    EXPECT_EQ(keys.result(), DialogResult::Cancel);
  });
  // Without this flag the test would pass if the script, and the checks in it, had never run.
  EXPECT_TRUE(ran);
  EXPECT_EQ(toolkit_.dialogsRun(), std::vector<int>{kTemplateCreateKey});
  EXPECT_TRUE(toolkit_.boxes().empty());
}

// A numeric key repeats for rows equal in the chosen columns: alice/1, alice/2, alice/1 give 1, 2,
// 1. Catenation joins the values with an underscore. The last case touches neither button and gets
// catenated keys.
TEST_F(CreateKeyDlgTest, WritesNumericOrCatenationKeys) {
  loadTable("name,n\r\nAlice,1\r\nalice,2\r\nAlice,1\r\n");
  struct Case {
    std::vector<int> columns;
    int kindButton;  // 0: neither touched
    const char* keys;
  };
  const Case cases[] = {
      {{0, 1}, kIdKeyNumeric, "Key\r\n1\r\n2\r\n1\r\n"},
      {{0, 1}, kIdKeyCatenation, "Key\r\nalice_1\r\nalice_2\r\nalice_1\r\n"},
      {{0}, 0, "Key\r\nalice\r\nalice\r\nalice\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string output = file("keys.txt");
    toolkit_.queueSaveFileName(output);
    // Stays empty if the script does not run, which then fails the comparison with Ok.
    std::optional<DialogResult> result;
    createKeyField([&](CHeadlessDialog& keys) {
      keys.selectEntries(kIdKeyColumns, c.columns);
      if (c.kindButton != 0) keys.click(c.kindButton);
      keys.pressEnter();
      result = keys.result();
    });
    EXPECT_EQ(result, DialogResult::Ok);
    EXPECT_EQ(readFile(output), c.keys);
  }
  EXPECT_TRUE(toolkit_.boxes().empty());
}

// A key of no column is blank on every row: Save says so, asks for no file
// and leaves the dialog open for the choice.
TEST_F(CreateKeyDlgTest, SaveWithNoColumnChosenWritesNothingAndSaysWhy) {
  loadTable("name,n\r\nAlice,1\r\n");
  const std::string output = file("keys.txt");
  // Only one name is queued for two presses of Save: the first must stop at the empty selection
  // before it asks for a file, leaving the name for the second.
  toolkit_.queueSaveFileName(output);
  createKeyField([&](CHeadlessDialog& keys) {
    keys.click(kIdKeyNumeric);
    keys.click(kIdKeySave);
    EXPECT_FALSE(keys.ended());
    keys.selectEntries(kIdKeyColumns, {1});
    keys.click(kIdKeySave);
    EXPECT_EQ(keys.result(), DialogResult::Ok);
  });
  EXPECT_EQ(boxes(), Texts{std::string(kChooseKeyColumnsMessage) + "|Error Creating Keys"});
  EXPECT_EQ(readFile(output), "Key\r\n1\r\n");
}

TEST_F(CreateKeyDlgTest, CancellingTheFileDialogClosesTheDialogToo) {
  loadTable("a\r\nx\r\n");
  toolkit_.queueSaveFileName(std::nullopt);
  createKeyField([](CHeadlessDialog& keys) {
    keys.selectEntries(kIdKeyColumns, {0});
    keys.click(kIdKeySave);
    EXPECT_EQ(keys.result(), DialogResult::Ok);
  });
  EXPECT_TRUE(toolkit_.boxes().empty());
}

TEST_F(CreateKeyDlgTest, AFailureShowsTheFullReportAndKeepsTheDialogOpen) {
  const std::string table = loadTable("a,b\r\nx,y\r\nz,w\r\n-,\r\n");
  const std::string output = file("keys.txt");
  // One name for each of the three saves, taken in this order; the middle one is the table's own
  // path.
  toolkit_.queueSaveFileName(output);
  toolkit_.queueSaveFileName(table);
  toolkit_.queueSaveFileName(output);
  createKeyField([&](CHeadlessDialog& keys) {
    keys.selectEntries(kIdKeyColumns, {0});
    keys.click(kIdKeySave);  // Catenation of "-" is blank in row 3
    EXPECT_FALSE(keys.ended());
    keys.click(kIdKeySave);  // the table itself
    EXPECT_FALSE(keys.ended());
    // Numeric keys accept the row that catenation refused: x, z and "-" are three different values
    // and become 1, 2 and 3.
    keys.click(kIdKeyNumeric);
    keys.click(kIdKeySave);
    EXPECT_EQ(keys.result(), DialogResult::Ok);
  });
  EXPECT_EQ(boxes(), (Texts{"Could not create the keys.\nError in line 3\n"
                            "  Created a blank key because there is no column data in the line.\n|Error Creating Keys",
                            "Could not create the keys.\nThe key file cannot replace the table it is made from.\n"
                            "|Error Creating Keys"}));
  // The refused save onto the table has left it as it was.
  EXPECT_EQ(readFile(table), "a,b\r\nx,y\r\nz,w\r\n-,\r\n");
  EXPECT_EQ(readFile(output), "Key\r\n1\r\n2\r\n3\r\n");
}

TEST_F(CreateKeyDlgTest, ATableGoneSinceLoadTableIsReported) {
  const std::string table = loadTable("a\r\nx\r\n");
  // The dialog still lists the column from its copy of the table; the file is missed only when
  // createKeys needs the rows.
  std::filesystem::remove(table);
  toolkit_.queueSaveFileName(file("keys.txt"));
  createKeyField([](CHeadlessDialog& keys) {
    keys.selectEntries(kIdKeyColumns, {0});
    keys.click(kIdKeySave);
  });
  EXPECT_EQ(boxes(), Texts{"Could not create the keys.\nCould not open the file\n|Error Creating Keys"});
  EXPECT_FALSE(std::filesystem::exists(file("keys.txt")));
}
