// The main window driven through its real widgets, offscreen: menus, panes
// and questions over the controller, whose decisions are tested headless.

#include "app/qt/main_window.h"

#include <chrono>
#include <filesystem>
#include <functional>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "app/dialog_test_support.h"
#include "app/qt/qt_dialog.h"
#include "app/qt/qt_test_support.h"
#include "app/user_state_folder.h"
#include "xml/dynetml_writer.h"

using namespace tabulink_testing;

namespace {

// Mixed case, stray spaces and CRLF line ends are deliberate: the tests expect "boss" and "alice"
// back. Name and boss together hold four people, alice, bob, carol and dana, joined by three
// edges.
constexpr std::string_view kTable =
    "Name, Boss ,DEPT\r\n"
    "Alice,carol,sales\r\n"
    "bob,carol,sales\r\n"
    "carol,dana,board\r\n";

// Runs the real window over a temporary folder and scripted answers, so that no test waits for a
// person. The helpers act as a user would, by setting boxes and clicking buttons.
class MainWindowTest : public ::testing::Test {
protected:
  // The comma operator runs testApplication() before the window's constructor starts, because Qt
  // ends the program if a widget is created without an application.
  MainWindowTest() : controller_(dialog_), window_((testApplication(), controller_), prompts_) {
    window_.resize(1400, 800);
    window_.start();
  }

  template <typename Widget = QWidget>
  Widget* control(int id) {
    // The cast is unchecked: the caller must name the widget type that really belongs to `id`.
    return static_cast<Widget*>(window_.dialog().controlWidget(id));
  }
  void press(int id) { control<QPushButton>(id)->click(); }
  void loadTable(std::string_view content = kTable) {
    const std::string path = dir_.file("team.csv");
    writeFile(path, content);
    // The answer has to be queued before the click, since the click runs the whole command, file
    // question included, before it returns.
    prompts_.queueFileName(path);
    press(kIdLoadTable);
  }
  // Columns are given by position: in kTable 0 is the name, 1 the boss and 2 the department.
  void addGraph(int source, int target) {
    control<QComboBox>(kIdSourceColumn)->setCurrentIndex(source);
    control<QComboBox>(kIdTargetColumn)->setCurrentIndex(target);
    press(kIdAddGraph);
  }
  // Writes the network out and reads it back, so two states can be compared by everything the
  // writer puts in the file and not just by counts.
  std::string bytes() const {
    const std::string path = dir_.file("bytes.xml");
    CDynetmlWriter().writeFile(dialog_.network(), path);
    return readFile(path);
  }
  std::string cell(int row, int column) const {
    // A table widget returns null for a cell that was never set; it counts as empty text here.
    const QTableWidgetItem* item = window_.previewTable()->item(row, column);
    return item == nullptr ? "" : item->text().toStdString();
  }

  // Members are built in this order and destroyed in reverse: stateHome_ needs dir_, the
  // controller needs the dialog, and the window must go first because its destructor still calls
  // the controller.
  TempDir dir_;
  CStateHome stateHome_{(dir_.path() / "state").string()};
  CScriptedPrompts prompts_;
  CTabulinkDlg dialog_;
  CMainWindowController controller_;
  CQtMainWindow window_;
};

TEST_F(MainWindowTest, LoadTableShowsThePreviewAndAddGraphItsAccountOverviewAndPicture) {
  loadTable();
  ASSERT_EQ(prompts_.fileDialogs().size(), 1u);
  EXPECT_EQ(prompts_.fileDialogs()[0].nameFilters,
            (QStringList{"Tables (*.csv *.tsv *.txt)", "Networks (*.xml *.dynetml *.graphml *.net *.gml *.gexf)",
                         "All files (*)"}));
  QTableWidget& preview = *window_.previewTable();
  ASSERT_EQ(preview.rowCount(), 3);
  EXPECT_EQ(preview.horizontalHeaderItem(1)->text().toStdString(), "boss");
  EXPECT_EQ(cell(0, 0), "alice");
  EXPECT_EQ(preview.verticalHeaderItem(0)->text().toStdString(), "2");
  EXPECT_EQ(window_.previewNote()->text().toStdString(),
            "Delimiter , (detected), encoding UTF-8 (detected); 3 rows shown");
  EXPECT_FALSE(window_.tableDock()->isHidden());

  addGraph(0, 1);
  EXPECT_EQ(window_.statusLine()->text().toStdString(),
            "Add Graph: 3 rows read, 3 edges set, none passed over, 4 nodes created");
  EXPECT_NE(window_.overviewPane()->toPlainText().indexOf("agent"), -1);
  EXPECT_FALSE(window_.picturePane()->pixmap().isNull());
  // Four nodes are well under kDrawnAtOnce, so the picture appears without the Draw button.
  EXPECT_TRUE(window_.drawButton()->isHidden());
  EXPECT_EQ(window_.undoAction()->text().toStdString(), "Undo Add Graph");
  EXPECT_EQ(window_.undoAction()->shortcut(), QKeySequence::Undo);
  // The star marks unsaved changes; no file name follows because the network has not been loaded
  // from or saved to a file.
  EXPECT_EQ(window_.windowTitle().toStdString(), "*Tabulink");
}

TEST_F(MainWindowTest, ThePreviewReadsAgainWithTheChosenDelimiterAndMarksWhereTheReadFails) {
  // Split at the comma, the header is "a;b" and "c". The third line opens a quotation mark that is
  // not closed, so the read stops there.
  loadTable("a;b,c\r\nx;y,z\r\n\"open;w\r\n");
  EXPECT_EQ(window_.previewTable()->columnCount(), 2);  // the comma, as detected
  EXPECT_EQ(cell(0, 0), "x;y");
  // One good row and the row that carries the failure.
  ASSERT_EQ(window_.previewTable()->rowCount(), 2);
  EXPECT_EQ(window_.previewTable()->verticalHeaderItem(1)->text().toStdString(), "3");
  EXPECT_EQ(cell(1, 0), "No closing quotation mark in the line: \"open;w");

  QComboBox& delimiter = *window_.delimiterChoice();
  delimiter.setCurrentIndex(delimiter.findText("; semicolon"));
  // setCurrentIndex does not send `activated`, so the test sends it in place of the user's click.
  emit delimiter.activated(delimiter.currentIndex());
  EXPECT_EQ(cell(0, 1), "y,z");
  EXPECT_EQ(dialog_.table().columnNames, (std::vector<std::string>{"a", "b,c"}));
  // The choice reaches the dialog as well as the preview: its column lists now offer the new
  // names.
  EXPECT_EQ(control<QComboBox>(kIdSourceColumn)->itemText(1).toStdString(), "b,c");
}

TEST_F(MainWindowTest, UndoAndRedoFromTheEditMenuGiveBackTheSameBytes) {
  loadTable();
  const std::string before = bytes();
  addGraph(0, 1);
  const std::string after = bytes();
  // A second graph, so that the first undo must stop at `after` and the second at `before`.
  addGraph(0, 2);
  window_.undoAction()->trigger();
  EXPECT_EQ(bytes(), after);
  window_.undoAction()->trigger();
  EXPECT_EQ(bytes(), before);
  // Nothing is left to undo although a table was loaded: loading it is not an undo step.
  EXPECT_FALSE(window_.undoAction()->isEnabled());
  EXPECT_EQ(window_.undoAction()->text().toStdString(), "Nothing to undo");
  EXPECT_EQ(control<QComboBox>(kIdGraphs)->count(), 0);
  window_.redoAction()->trigger();
  // One redo brings back the first graph alone, not both.
  EXPECT_EQ(bytes(), after);
  EXPECT_EQ(control<QComboBox>(kIdGraphs)->count(), 1);
}

TEST_F(MainWindowTest, TheLogPaneShowsTheStartOfTheLatestLog) {
  // Long enough that each pass's log runs past what the pane holds.
  std::string table = "name,boss,dept\r\n";
  for (int row = 0; row < 4000; ++row) {
    table +=
        "person" + std::to_string(row) + ",boss" + std::to_string(row % 9) + ",dept" + std::to_string(row % 3) + "\r\n";
  }
  loadTable(table);
  EXPECT_TRUE(window_.logDock()->isHidden());
  for (QAction* action : window_.menuBar()->actions()) {
    // The View menu is recognised by its object name, and the Log entry below by its dock's title.
    if (action->menu() == nullptr || action->menu()->objectName() != "viewMenu") continue;
    for (QAction* pane : action->menu()->actions()) {
      if (pane->text() == "Log") pane->trigger();
    }
  }
  EXPECT_FALSE(window_.logDock()->isHidden());

  const struct {
    std::function<void()> step;
    std::string_view log;
  } steps[] = {
      {[&] {
         addGraph(0, 1);
         // Files' times do not say which pass ran last: a clock set back, a
         // file system that keeps whole seconds.
         const std::filesystem::path log = userStateFolder() / CCommandLog::kAddGraphLog;
         // Puts the Add Graph log an hour ahead. The attribute pass that follows then has the
         // older file, so a pane that went by file times would show the wrong log in the second
         // step.
         std::filesystem::last_write_time(log, std::filesystem::last_write_time(log) + std::chrono::hours(1));
       },
       CCommandLog::kAddGraphLog},
      {[&] {
         control<QComboBox>(kIdNodeColumn)->setCurrentIndex(0);
         control<QComboBox>(kIdValueColumn)->setCurrentIndex(2);
         control<QLineEdit>(kIdAttributeName)->setText("dept");
         press(kIdAddAttribute);
       },
       CCommandLog::kAddAttributesLog},
      {[&] { addGraph(0, 2); }, CCommandLog::kAddGraphLog},
  };
  for (const auto& each : steps) {
    each.step();
    std::string log = readFile((userStateFolder() / each.log).string());
    // The pane's text has plain line feeds, so the carriage returns are taken out of the file's
    // text before comparing.
    std::erase(log, '\r');
    const std::string shown = window_.logPane()->toPlainText().toStdString();
    ASSERT_FALSE(shown.empty()) << each.log;
    EXPECT_TRUE(log.starts_with(shown)) << each.log << ": " << shown.substr(0, 200);
    // A strictly shorter text proves that the log was cut; with equal lengths the prefix check
    // above would not show it.
    EXPECT_LT(shown.size(), log.size()) << each.log;
  }
}

// The picture follows the network through every step: drawn at once while
// the network is small, left to the Draw button past that, gone with the
// last graph.
TEST_F(MainWindowTest, ThePicturePaneIsDrawnAgainAfterEachStep) {
  std::string table = "name,boss,dept\r\n";
  // Gives 500 names, 5 bosses and 500 departments: the first graph has 500 + 5 = 505 nodes, and
  // the second adds 500 for 1,005.
  for (int row = 0; row < CQtMainWindow::kDrawnAtOnce; ++row) {
    table += "p" + std::to_string(row) + ",b" + std::to_string(row % 5) + ",d" + std::to_string(row) + "\r\n";
  }
  loadTable(table);
  // Gives a null image when the pane holds no pixmap, which is how the steps below tell drawn from
  // not drawn.
  const auto picture = [&] { return window_.picturePane()->pixmap().toImage(); };
  const struct {
    std::string_view step;
    std::function<void()> run;
    bool drawn;  // the pane shows a picture once the step is done
  } steps[] = {
      // 505 nodes: past what is drawn at once.
      {"Add Graph of name and boss", [&] { addGraph(0, 1); }, false},
      {"Draw", [&] { window_.drawButton()->click(); }, true},
      // 1,005 nodes.
      {"Add Graph of name and dept", [&] { addGraph(0, 2); }, false},
      {"Undo", [&] { window_.undoAction()->trigger(); }, false},
      {"Undo", [&] { window_.undoAction()->trigger(); }, false},
  };
  QImage before;
  for (const auto& each : steps) {
    SCOPED_TRACE(each.step);
    each.run();
    EXPECT_EQ(!picture().isNull(), each.drawn);
    // In these steps a network that has graphs is past the limit, so the button is hidden only
    // once the last graph has been undone.
    EXPECT_EQ(window_.drawButton()->isHidden(), dialog_.network().graphs.empty());
  }

  // A network small enough is drawn after every step, each time anew.
  loadTable();
  // `before` is still null on the first pass, so that comparison holds for any picture; the second
  // pass compares two real ones.
  for (const int target : {1, 2}) {
    addGraph(0, target);
    ASSERT_FALSE(picture().isNull());
    EXPECT_NE(picture(), before) << target;
    EXPECT_TRUE(window_.drawButton()->isHidden());
    before = picture();
  }
  // One graph is left, so a picture must remain, but not the one drawn for two graphs.
  window_.undoAction()->trigger();
  EXPECT_FALSE(picture().isNull());
  EXPECT_NE(picture(), before);
}

TEST_F(MainWindowTest, ClosingWithUnsavedChangesAsksSaveDiscardOrCancel) {
  loadTable();
  addGraph(0, 1);
  prompts_.queueAnswer(QMessageBox::Cancel);
  EXPECT_FALSE(window_.close());
  // Escape goes to the dialog inside the window, so this checks that ending the dialog asks the
  // same question as closing the window. Together with the close above that makes two boxes.
  QTest::keyClick(&window_.dialog(), Qt::Key_Escape);  // unanswered: cancelled
  ASSERT_EQ(prompts_.boxes().size(), 2u);
  for (const CScriptedPrompts::CBoxSeen& box : prompts_.boxes()) {
    EXPECT_EQ(box.text, "Save the changes to the network?");
    EXPECT_EQ(box.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(box.escapeButton, QMessageBox::Cancel);
  }
  EXPECT_TRUE(window_.isVisible());

  const std::string saved = dir_.file("saved.xml");
  prompts_.queueAnswer(QMessageBox::Save);
  // The network has no file yet, so choosing Save leads on to a question for the file name.
  prompts_.queueFileName(saved);
  EXPECT_TRUE(window_.close());
  // The network is still in memory after closing, so the saved file can be compared with a fresh
  // writing of it.
  EXPECT_EQ(readFile(saved), bytes());
  EXPECT_TRUE(prompts_.allAnswersTaken());
}

TEST_F(MainWindowTest, AFailureBoxSaysItsReasonInItsBody) {
  prompts_.queueFileName(dir_.file("missing.xml"));
  press(kIdLoadNetwork);
  ASSERT_EQ(prompts_.boxes().size(), 1u);
  // The text carries just the heading; the reason is in the caption and is repeated in the
  // informative text, which is part of the box's body.
  EXPECT_EQ(prompts_.boxes()[0].text, "Load Error");
  EXPECT_EQ(prompts_.boxes()[0].caption, "Could not open the file");
  EXPECT_EQ(prompts_.boxes()[0].informativeText, "Could not open the file");
  // Networks come first when a network is loaded, whereas Load Table puts the tables first.
  EXPECT_EQ(prompts_.fileDialogs()[0].nameFilters.front().toStdString(),
            "Networks (*.xml *.dynetml *.graphml *.net *.gml *.gexf)");
}

TEST_F(MainWindowTest, ADropDownListOfMoreEntriesThanItShowsScrollsToItsLast) {
  std::string table = "h";
  // Column "h" and 40 more make at least 41 entries, more than the 10 a combo box shows by
  // default. No rows of data are needed, since the lists are filled from the header.
  for (int column = 0; column < 40; ++column) table += ",column" + std::to_string(column);
  loadTable(table + "\r\n");
  QComboBox& list = *control<QComboBox>(kIdValueColumn);
  ASSERT_GT(list.count(), list.maxVisibleItems());
  list.showPopup();
  QAbstractItemView& rows = *list.view();
  QScrollBar& bar = *rows.verticalScrollBar();
  EXPECT_TRUE(bar.isVisible());
  bar.setValue(bar.maximum());
  const QRect last = rows.visualRect(list.model()->index(list.count() - 1, 0));
  // visualRect is in the viewport's coordinates, so the last entry must lie fully inside the
  // visible area once the bar is at its end; one cut off at the bottom edge fails.
  EXPECT_TRUE(rows.viewport()->rect().contains(last)) << last.y() << " " << rows.viewport()->height();
  list.hidePopup();
}

}  // namespace
