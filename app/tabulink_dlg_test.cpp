/*
 * Drives the main dialog through a headless toolkit, with no real window. A test queues the file
 * name or the answer that a command will ask for, then clicks the button, and afterwards compares
 * the controls, the lists, the dialog's own state and the boxes shown. The queueing has to come
 * before the click, because the command asks for its answer while the click runs.
 */
#include "app/tabulink_dlg.h"

#include "app/dialog_test_support.h"

using namespace tabulink_testing;

namespace {

// Compared entry by entry, so the order counts as well as the names.
const Texts kSortedChoices{"agent", "event", "knowledge", "location", "organization", "resource", "role", "task"};
constexpr int kColumnLists[] = {kIdSourceColumn, kIdTargetColumn, kIdNodeColumn, kIdValueColumn};

class TabulinkDlgTest : public DialogTest {};

}  // namespace

TEST_F(TabulinkDlgTest, OpensWithIconNodeSetChoicesAndCreateNodesChecked) {
  EXPECT_EQ(window_->windowIcon(), kIconApplication);
  for (const int id : {kIdSourceNodeSet, kIdTargetNodeSet, kIdAttributeNodeSet}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(entries(id), kSortedChoices);
    EXPECT_EQ(window_->selectedListText(id), "agent");
  }
  EXPECT_TRUE(window_->isChecked(kIdCreateNodes));
  for (const int id : {kIdSourceColumn, kIdGraphs, kIdNodes}) EXPECT_TRUE(entries(id).empty()) << id;
  EXPECT_TRUE(toolkit_.boxes().empty());
}

TEST_F(TabulinkDlgTest, LoadTableFillsTheFourColumnListsWithTheFirstSelected) {
  // The header mixes capitals and outer spaces on purpose: " Boss " must arrive as "boss" and
  // "DEPT" as "dept".
  const std::string path = loadTable("Name, Boss ,DEPT\r\nalice,carol,x\r\n");
  EXPECT_EQ(window_->controlText(kIdTablePath), path);
  EXPECT_EQ(dialog_.table().path, path);
  for (const int id : kColumnLists) {
    SCOPED_TRACE(id);
    EXPECT_EQ(entries(id), (Texts{"name", "boss", "dept"}));
    EXPECT_EQ(window_->selectedListIndex(id), 0);
  }

  toolkit_.queueOpenFileName(std::nullopt);  // cancelled: nothing changes
  window_->click(kIdLoadTable);
  EXPECT_EQ(window_->controlText(kIdTablePath), path);
  EXPECT_EQ(entries(kIdValueColumn), (Texts{"name", "boss", "dept"}));
  EXPECT_TRUE(toolkit_.boxes().empty());
}

TEST_F(TabulinkDlgTest, FailedLoadTableKeepsThePathAndLeavesTheListsAsTheyWere) {
  // A good load first, so that there are list entries for the two failures to leave alone.
  loadTable("a,b\r\n");
  const std::string missing = file("missing.csv");
  toolkit_.queueOpenFileName(missing);
  window_->click(kIdLoadTable);
  // The box's text stands before the bar and its caption after it, so the reason for the failure
  // is in the caption.
  EXPECT_EQ(boxes(), Texts{"Load Error|Could not open the file"});
  EXPECT_EQ(window_->controlText(kIdTablePath), missing);
  // The table and the lists part ways here: the names are gone from the table, while the pickers
  // still show a and b.
  EXPECT_TRUE(dialog_.table().columnNames.empty());
  for (const int id : kColumnLists) EXPECT_EQ(entries(id), (Texts{"a", "b"})) << id;

  toolkit_.clearBoxes();
  loadTable("x,\"y,z\r\n", "unclosed.csv");
  EXPECT_EQ(boxes(), Texts{"Load Error|No closing quotation mark in the line: x,\"y,z"});
  // The cell x was complete before the open quote made the header fail, so it stays in the table's
  // names although no list shows it.
  EXPECT_EQ(dialog_.table().columnNames, Texts{"x"});
  EXPECT_EQ(entries(kIdSourceColumn), (Texts{"a", "b"}));
}

TEST_F(TabulinkDlgTest, ClearNetworkActsOnlyOnYes) {
  loadTable("a,b\r\nx,y\r\n");
  addGraph(0, 1);
  // One row, x to y, makes two nodes.
  ASSERT_EQ(entries(kIdNodes).size(), 2u);

  for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Cancel}) {
    toolkit_.queueAnswer(answer);
    window_->click(kIdClearNetwork);
    EXPECT_EQ(dialog_.network().graphs.size(), 1u);
    EXPECT_EQ(entries(kIdNodes).size(), 2u);
  }
  toolkit_.queueAnswer(MessageAnswer::Yes);
  window_->click(kIdClearNetwork);
  EXPECT_TRUE(dialog_.network().graphs.empty());
  EXPECT_TRUE(dialog_.network().nodeSets.empty());
  EXPECT_TRUE(entries(kIdGraphs).empty());
  EXPECT_TRUE(entries(kIdNodes).empty());
  // The refresh asks for entry 0, but an empty list has none to select, which reads as -1.
  EXPECT_EQ(window_->selectedListIndex(kIdNodes), -1);

  // One question for each of the three clicks, No, Cancel and Yes, and no further box.
  ASSERT_EQ(toolkit_.boxes().size(), 3u);
  for (const CHeadlessToolkit::CBox& box : toolkit_.boxes()) {
    EXPECT_EQ(box.text, "Are you sure you want to clear the network?");
    EXPECT_EQ(box.caption, "Tabulink");
    EXPECT_EQ(box.buttons, MessageButtons::YesNoCancel);
  }
}

TEST_F(TabulinkDlgTest, OkAsksBeforeClosingEscapeDoesNot) {
  toolkit_.queueAnswer(MessageAnswer::No);
  window_->click(kIdOk);
  EXPECT_FALSE(window_->ended());
  toolkit_.queueAnswer(MessageAnswer::Cancel);
  window_->pressEnter();  // the default button is OK
  EXPECT_FALSE(window_->ended());
  toolkit_.queueAnswer(MessageAnswer::Yes);
  window_->click(kIdOk);
  EXPECT_EQ(window_->result(), DialogResult::Ok);
  // No, Cancel and Yes were each asked the same question, once by the Enter key.
  EXPECT_EQ(boxes(), Texts(3, "Are you sure you want to close?|Tabulink"));

  // A second dialog is needed because the first has already ended with Ok.
  CTabulinkDlg other;
  auto window = toolkit_.open(other);
  window->pressEscape();
  EXPECT_EQ(window->result(), DialogResult::Cancel);
  // Still the three boxes from before, so Escape asked nothing.
  EXPECT_EQ(toolkit_.boxes().size(), 3u);
}

TEST_F(TabulinkDlgTest, NetworkListsAreSortedAndShowPropertyNames) {
  // The rows bring in bob and zed before alice, so the expected node order cannot come from the
  // order of arrival. Alice's empty Age and Sex cells must give her no properties.
  loadTable("Person,Boss,Age,Sex\r\nbob,Zed,40,m\r\nalice,bob,,\r\n");
  addGraph(0, 1, "agent", "agent", "reports");
  addGraph(0, 1, "task", "agent");
  addAttribute(0, 2, "age");
  addAttribute(0, 3, "sex");
  EXPECT_EQ(entries(kIdGraphs), (Texts{"agent x agent : reports", "task x agent : task x agent"}));
  EXPECT_EQ(window_->selectedListIndex(kIdGraphs), 0);
  // Zed occurs only as a boss, so he gets no age or sex. Bob is a node in both sets, but the
  // attributes went to agent alone, hence the bare "task:bob".
  EXPECT_EQ(entries(kIdNodes), (Texts{"agent:alice", "agent:bob[age, sex]", "agent:zed", "task:alice", "task:bob"}));
  EXPECT_EQ(window_->selectedListText(kIdNodes), "agent:alice");
}
