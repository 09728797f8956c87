/*
 * Drives the controller through a window without a screen and checks what a user would notice: the
 * network's bytes as saved, the account, the menu texts and the boxes shown. Answers and file
 * names are queued before the click that asks for them, because the click runs the whole command.
 * The fixture clicks the buttons rather than calling the dialog, so that a step passes through
 * onButton and into the history. The last test works on CNetworkHistory alone, with a budget
 * measured in steps.
 */
#include "app/main_window_controller.h"

#include "app/dialog_test_support.h"
#include "xml/dynetml_writer.h"

using namespace tabulink_testing;

namespace {

// Carol has no boss: from Name to Boss, three rows give two edges and one row passed over. Her
// name is still a node, as the boss of the other two, which makes three nodes.
constexpr std::string_view kTable =
    "Name,Boss,Dept\r\n"
    "alice,carol,sales\r\n"
    "bob,carol,sales\r\n"
    "carol,,board\r\n";

// The bytes Save Network writes of a network.
std::string dynetmlBytes(const CNetwork& network, const TempDir& dir) {
  // The same file is written over at each call. Comparing the written bytes covers whatever the
  // writer puts out, without comparing networks field by field.
  const std::string path = dir.file("bytes.xml");
  CDynetmlWriter().writeFile(network, path);
  return readFile(path);
}

class MainWindowControllerTest : public ::testing::Test {
protected:
  // The default budget of 2^30 bytes is far more than these small networks need, so no step is
  // dropped unless a test asks for less.
  explicit MainWindowControllerTest(std::size_t budget = std::size_t{1} << 30)
      : controller_(dialog_, budget), window_(toolkit_.open(controller_)) {}

  void loadTable(std::string_view content = kTable) {
    const std::string path = dir_.file("team.csv");
    writeFile(path, content);
    toolkit_.queueOpenFileName(path);
    window_->click(kIdLoadTable);
  }
  // Columns count from 0: Name, Boss, Dept. The graph name is set even when empty, so that one
  // typed by an earlier call does not stay in the box.
  void addGraph(int source, int target, const char* name = "") {
    window_->choose(kIdSourceColumn, source);
    window_->choose(kIdTargetColumn, target);
    window_->setControlText(kIdGraphName, name);
    window_->click(kIdAddGraph);
  }
  std::string bytes() const { return dynetmlBytes(dialog_.network(), dir_); }
  std::vector<std::string> boxes() const {
    std::vector<std::string> out;
    for (const CHeadlessToolkit::CBox& box : toolkit_.boxes()) out.push_back(box.text + "|" + box.caption);
    return out;
  }

  // The order of these members matters: they are made from top to bottom and ended from bottom to
  // top. stateHome_ needs the folder of dir_, controller_ refers to dialog_, and window_ is opened
  // over controller_, so the window goes first and the folder last.
  TempDir dir_;
  CStateHome stateHome_{(dir_.path() / "state").string()};
  CHeadlessToolkit toolkit_;
  CTabulinkDlg dialog_;
  CMainWindowController controller_;
  std::unique_ptr<CHeadlessDialog> window_;
};

TEST_F(MainWindowControllerTest, UndoAndRedoGiveBackEachNetworkByteForByte) {
  loadTable();
  // states[k] is the network after k steps. Five steps follow, so there are six entries, from the
  // empty network at 0 to the cleared one at 5.
  std::vector<std::string> states{bytes()};
  addGraph(0, 1, "reports");
  states.push_back(bytes());
  addGraph(0, 2, "dept");
  states.push_back(bytes());
  // The same graph again: its edges are set again, an existing graph grows.
  addGraph(1, 0, "reports");
  states.push_back(bytes());
  window_->choose(kIdNodeColumn, 0);
  window_->choose(kIdValueColumn, 2);
  window_->setControlText(kIdAttributeName, "dept");
  window_->click(kIdAddAttribute);
  states.push_back(bytes());
  toolkit_.queueAnswer(MessageAnswer::Yes);
  window_->click(kIdClearNetwork);
  states.push_back(bytes());

  EXPECT_EQ(controller_.undoText(), "Undo Clear Network");
  // Undoing step `at` must give the network before it: the first round, at 5, expects states[4],
  // and the last, at 1, the empty states[0].
  for (std::size_t at = states.size() - 1; at > 0; --at) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(controller_.canUndo());
    controller_.undo();
    EXPECT_EQ(bytes(), states[at - 1]);
  }
  EXPECT_FALSE(controller_.canUndo());
  EXPECT_EQ(controller_.undoText(), "Nothing to undo");
  EXPECT_EQ(controller_.redoText(), "Redo Add Graph");
  for (std::size_t at = 1; at < states.size(); ++at) {
    SCOPED_TRACE(at);
    controller_.redo();
    EXPECT_EQ(bytes(), states[at]);
  }
  EXPECT_EQ(controller_.redoText(), "Nothing to redo");
  // The lists show the network undone to.
  controller_.undo();
  // This undoes the clearing, back to states[4]. It has two graphs and not three, because the
  // second "reports" went into the first.
  EXPECT_EQ(window_->listEntries(kIdGraphs).size(), 2u);
}

TEST_F(MainWindowControllerTest, StepsThatChangeNothingAreNotRecorded) {
  loadTable();
  toolkit_.queueOpenFileName(std::nullopt);
  window_->click(kIdLoadNetwork);  // cancelled
  toolkit_.queueAnswer(MessageAnswer::No);
  window_->click(kIdClearNetwork);  // not cleared
  toolkit_.queueOpenFileName(dir_.file("missing.xml"));
  window_->click(kIdLoadNetwork);  // failed
  EXPECT_FALSE(controller_.canUndo());
  EXPECT_FALSE(controller_.hasUnsavedChanges());
  // A step that does change the network shows that the checks above can fail; the refused clearing
  // after it must leave Add Graph as the step to undo.
  addGraph(0, 1);
  EXPECT_TRUE(controller_.canUndo());
  toolkit_.queueAnswer(MessageAnswer::No);
  window_->click(kIdClearNetwork);
  EXPECT_EQ(controller_.undoText(), "Undo Add Graph");
}

TEST_F(MainWindowControllerTest, TheAccountIsTheCommandLinesLine) {
  loadTable();
  EXPECT_EQ(controller_.account(), "Load Table: 3 columns in " + dir_.file("team.csv"));
  addGraph(0, 1);
  EXPECT_EQ(controller_.account(),
            "Add Graph: 3 rows read, 2 edges set, 1 passed over (1 with an empty cell), 3 nodes created; "
            "the rows passed over are listed in " +
                CMainWindowController::passedOverPath());
  // The listed row is the one with the empty Boss cell, and Carol's name stands in it.
  EXPECT_NE(readFile(CMainWindowController::passedOverPath()).find("carol"), std::string::npos);
  controller_.undo();
  // One undo takes away the nodes and node sets the step created, along with its graph.
  EXPECT_EQ(controller_.account(), "Undid Add Graph: the network has 0 node sets, 0 nodes, 0 graphs and 0 edges");
}

TEST_F(MainWindowControllerTest, ClosingWithUnsavedChangesAsksToSaveThem) {
  loadTable();
  addGraph(0, 1);
  ASSERT_TRUE(controller_.hasUnsavedChanges());
  const std::string question = std::string(CMainWindowController::kSaveChangesQuestion) + "|Tabulink";

  struct Case {
    const char* name;
    std::function<void()> close;
  };
  const Case closes[] = {
      {"Escape", [&] { window_->pressEscape(); }},
      {"OK", [&] { window_->click(kIdOk); }},
      {"Quit", [&] { controller_.quit(); }},
  };
  // Cancel leaves the window open, so one window serves the three ways of closing. The boxes are
  // emptied each time, so that a second question would show.
  for (const Case& each : closes) {
    SCOPED_TRACE(each.name);
    toolkit_.clearBoxes();
    toolkit_.queueAnswer(MessageAnswer::Cancel);
    each.close();
    EXPECT_EQ(boxes(), std::vector<std::string>{question});
    EXPECT_EQ(toolkit_.boxes().back().buttons, MessageButtons::SaveDiscardCancel);
    EXPECT_FALSE(window_->ended());
  }

  // Save asks for a file when the network has none, and closes once saved.
  const std::string saved = dir_.file("saved.xml");
  toolkit_.queueAnswer(MessageAnswer::Save);
  // The network was never saved, so the answer Save goes on to ask for a file name, which must be
  // waiting too.
  toolkit_.queueSaveFileName(saved);
  window_->pressEscape();
  EXPECT_TRUE(window_->ended());
  EXPECT_EQ(readFile(saved), bytes());
  EXPECT_FALSE(controller_.hasUnsavedChanges());
}

TEST_F(MainWindowControllerTest, SavedUndoneAndDiscarded) {
  loadTable();
  addGraph(0, 1);
  const std::string path = dir_.file("net.graphml");
  toolkit_.queueSaveFileName(path);
  EXPECT_TRUE(controller_.saveNetworkAs());
  EXPECT_FALSE(controller_.hasUnsavedChanges());
  EXPECT_EQ(controller_.networkPath(), path);
  controller_.undo();
  // Undo moves the history away from the state that was saved, and redo returns to that same
  // state, so no second save is needed.
  EXPECT_TRUE(controller_.hasUnsavedChanges());
  controller_.redo();
  EXPECT_FALSE(controller_.hasUnsavedChanges());  // the network saved, again
  addGraph(0, 2);
  // No file name is queued: the path kept by the save before must be enough.
  EXPECT_TRUE(controller_.saveNetwork());  // to the same file, without asking
  EXPECT_EQ(toolkit_.pendingAnswers(), 0u);
  EXPECT_NE(readFile(path).find("<graphml"), std::string::npos);

  // Nothing unsaved: OK keeps its own question, Escape ends at once.
  toolkit_.queueAnswer(MessageAnswer::No);
  window_->click(kIdOk);
  EXPECT_EQ(boxes().back(), "Are you sure you want to close?|Tabulink");
  addGraph(1, 2);
  toolkit_.queueAnswer(MessageAnswer::Discard);
  window_->click(kIdOk);
  // The result of the button pressed comes through the save question: Discard after OK ends with
  // Ok, not with Cancel.
  EXPECT_EQ(window_->result(), DialogResult::Ok);
}

TEST_F(MainWindowControllerTest, OpensAFileByItsName) {
  loadTable();
  addGraph(0, 1);
  const std::string network = dir_.file("net.xml");
  toolkit_.queueSaveFileName(network);
  ASSERT_TRUE(controller_.saveNetworkAs());
  // Cleared first, so that the graph found after opening must have come from the file.
  toolkit_.queueAnswer(MessageAnswer::Yes);
  window_->click(kIdClearNetwork);

  controller_.openFile(network);
  EXPECT_EQ(dialog_.network().graphs.size(), 1u);
  EXPECT_FALSE(controller_.hasUnsavedChanges());
  // Opening a network is a step of its own, and undoing it would bring back the cleared network.
  EXPECT_EQ(controller_.undoText(), "Undo Load Network");
  const std::string table = dir_.file("other.tsv");
  writeFile(table, "x\ty\n1\t2\n");
  controller_.openFile(table);
  EXPECT_EQ(dialog_.table().columnNames, (std::vector<std::string>{"x", "y"}));
  // The network was both saved and opened, yet is listed once; the table opened last comes first.
  EXPECT_EQ(controller_.recentFiles(), (std::vector<std::string>{table, network, dir_.file("team.csv")}));
}

class SmallBudgetTest : public MainWindowControllerTest {
protected:
  // With a budget of 0 no earlier network fits, so a recorded step is dropped at once and just the
  // fact that steps were dropped remains.
  SmallBudgetTest() : MainWindowControllerTest(0) {}
};

TEST_F(SmallBudgetTest, TheOldestStepsGoFirstAndTheMenuSaysSo) {
  loadTable();
  addGraph(0, 1);
  addGraph(0, 2);
  EXPECT_FALSE(controller_.canUndo());
  EXPECT_EQ(controller_.undoText(), "Nothing more to undo: older steps did not fit in memory");
}

TEST(NetworkHistoryTest, KeepsTheNewestStepsWithinItsBudget) {
  CNetwork small;
  small.addNodeSet(CNodeSetKey("agent"), 10);
  const std::size_t step = networkBytes(small);
  // Room for exactly three equal steps: of the five recorded, "step 0" and "step 1" go, and 2, 3
  // and 4 stay.
  CNetworkHistory history(3 * step);
  for (int n = 0; n < 5; ++n) history.record("step " + std::to_string(n), small);
  EXPECT_EQ(history.bytesKept(), 3 * step);
  EXPECT_EQ(history.undoName(), "step 4");
  EXPECT_TRUE(history.stepsDropped());
  const std::uint64_t last = history.state();
  CNetwork current = small;
  // Swapped as the controller does it: `current` plays the network in the dialog, and its size is
  // given before it goes into the history. The redo below then returns to the state noted in
  // `last`.
  std::swap(current, history.undo(networkBytes(current)));
  std::swap(current, history.redo(networkBytes(current)));
  EXPECT_EQ(history.state(), last);
  // Going back and forth exchanges networks of one size, so the bytes kept must still be within
  // the budget.
  EXPECT_LE(history.bytesKept(), 3 * step);
}

}  // namespace
