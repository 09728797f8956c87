/*
 * Builds real Qt dialog windows from the templates and checks them from both sides: calls through
 * the toolkit must show in the widgets, and clicks, keys and selections made on the widgets must
 * come back through the toolkit or the controller. Many tests pair a window with a bare controller
 * made for a template id; others run CTabulinkDlg or the whole application. Prompts that would
 * block go to a scripted object, so a test queues an answer before the action that asks and reads
 * what was recorded afterwards. The fixture calls testApplication() before a window is built,
 * because Qt widgets need an application object.
 */
#include "app/qt/qt_dialog.h"
#include "app/qt/main_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "app/dialog_resources.h"
#include "app/list_text_order.h"
#include "app/qt/pass_progress.h"
#include "app/qt/qt_modal_host.h"
#include "app/qt/qt_test_support.h"
#include "app/qt/tabulink_icon.h"
#include "app/tabulink_app.h"
#include "app/tabulink_dlg.h"
#include "base/text.h"

using namespace tabulink_testing;

namespace {

// The length is passed along because a string_view need not end in a null byte.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Reads the rows in the order the widget shows them, not the order they were added. A widget that
// is neither a combo box nor a list widget gives an empty vector.
std::vector<std::string> itemTexts(const QWidget* widget) {
  std::vector<std::string> texts;
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
    for (int i = 0; i < combo->count(); ++i) texts.push_back(combo->itemText(i).toStdString());
  } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  }
  return texts;
}

// The widget class each kind of control becomes, and the text it shows.
bool isKind(const QWidget* widget, ControlKind kind) {
  // The switch has no default, so a compiler that checks enum switches can point out a kind added
  // later. The return after it answers for values outside the enum.
  switch (kind) {
    case ControlKind::PushButton: return qobject_cast<const QPushButton*>(widget) != nullptr;
    case ControlKind::Edit: return qobject_cast<const QLineEdit*>(widget) != nullptr;
    case ControlKind::CheckBox: return qobject_cast<const QCheckBox*>(widget) != nullptr;
    case ControlKind::RadioButton: return qobject_cast<const QRadioButton*>(widget) != nullptr;
    case ControlKind::DropDownList: {
      const auto* combo = qobject_cast<const QComboBox*>(widget);
      // An editable combo box would also take typed text, which a drop-down list must not, so the
      // class alone is not enough.
      return combo != nullptr && !combo->isEditable();
    }
    case ControlKind::ListBox: return qobject_cast<const QListWidget*>(widget) != nullptr;
    case ControlKind::StaticText: return qobject_cast<const QLabel*>(widget) != nullptr;
    case ControlKind::GroupBox: return qobject_cast<const QGroupBox*>(widget) != nullptr;
  }
  return false;
}

// The QAbstractButton branch covers push buttons, check boxes and radio buttons alike. Lists fall
// through to an empty string, so comparing this with a list control's template text holds only
// when that text is empty.
QString shownText(const QWidget* widget) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  return QString();
}

class QtDialogTest : public ::testing::Test {
protected:
  QtDialogTest() { testApplication(); }

  // Delivers the initialisation event but does not show the window; tests that need focus,
  // visibility or a popup call show() themselves. The window keeps a reference to the controller,
  // so declare the controller before the window and it is destroyed after it.
  std::unique_ptr<CQtDialog> open(IDialogController& controller, QWidget* parent = nullptr) {
    auto window = std::make_unique<CQtDialog>(controller, prompts_, parent);
    window->start();
    return window;
  }

  // Shared by the windows a test opens through open(), so the recorded boxes and file dialogs add
  // up across them. As a fixture member it outlives the windows local to a test body.
  CScriptedPrompts prompts_;
};

}  // namespace

TEST_F(QtDialogTest, EveryControlOfBothTemplatesIsBuiltWithItsIdKindTextStyleAndPlace) {
  for (const int templateId : {kTemplateMain, kTemplateCreateKey}) {
    SCOPED_TRACE(templateId);
    CBareController controller(templateId);
    const auto window = open(controller);
    const CDialogTemplate& layout = *findDialogTemplate(templateId);
    EXPECT_EQ(window->windowTitle(), qt(layout.caption));
    // The expected places below are computed with the window's own units, so a zero width would
    // not show up there and is ruled out here.
    EXPECT_GT(window->baseUnits().charWidth, 0);

    // Fixed at the template's size.
    const CPixelRect client = dialogUnitsToPixels({0, 0, layout.width, layout.height}, window->baseUnits());
    // With equal minimum and maximum sizes the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), QSize(client.width, client.height));
    EXPECT_EQ(window->maximumSize(), QSize(client.width, client.height));

    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
      const CControlTemplate& control = layout.controls[i];
      SCOPED_TRACE(testing::Message() << "control " << control.id << " \"" << control.text << "\"");
      // Looked up by position, because controls carrying kNoControlId cannot be told apart by id.
      const QWidget* widget = window->templateWidget(i);
      ASSERT_NE(widget, nullptr);
      if (control.id != kNoControlId) {
        EXPECT_EQ(window->controlWidget(control.id), widget);
      }
      EXPECT_TRUE(isKind(widget, control.kind));
      // x() and y() are relative to the parent widget, so the place checks below mean dialog
      // coordinates only for direct children of the window.
      EXPECT_EQ(widget->parentWidget(), window.get());
      EXPECT_EQ(shownText(widget), qt(control.text));
      EXPECT_EQ(widget->isEnabled(), !control.has(kStyleDisabled));

      const CPixelRect place = dialogUnitsToPixels(control.rect, window->baseUnits());
      EXPECT_EQ(widget->x(), place.x);
      EXPECT_EQ(widget->y(), place.y);
      EXPECT_EQ(widget->width(), place.width);
      if (control.kind == ControlKind::DropDownList) {
        // Closed, a drop-down list is one line high; the rest drops down.
        EXPECT_LT(widget->height(), place.height);
        // The template's height for a drop-down list includes the opened list, so the room beyond
        // the closed line must come back as visible rows.
        EXPECT_GT(static_cast<const QComboBox*>(widget)->maxVisibleItems(), 1);
      } else {
        EXPECT_EQ(widget->height(), place.height);
      }
      if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        EXPECT_EQ(button->isDefault(), control.has(kStyleDefaultButton));
      }
      if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
        // Extended selection lets the user pick several entries with Ctrl and Shift.
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_NE(list->frameShape(), QFrame::NoFrame);
      }
      if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // By default a QLabel guesses the format and would render text that looks like markup;
        // plain text shows each character as the template has it.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // Every word shows, whatever the font: wrapped in the box, or on one
        // line narrowed to fit.
        if (label->wordWrap()) {
          // A wrapped label must fit by height at its given width; a label on one line must fit by
          // width inside its margins.
          EXPECT_LE(label->heightForWidth(label->width()), label->height());
        } else {
          EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width());
        }
      }
    }
  }
}

TEST_F(QtDialogTest, TheMainDialogIsATaskBarWindowWithACloseBoxAndNoMinimiseOrMaximiseBox) {
  CBareController main(kTemplateMain);
  const auto window = open(main);
  const Qt::WindowFlags flags = window->windowFlags();
  // The window type is a value packed into the low bits, not one bit per type: Qt::Window is 1 and
  // Qt::Dialog is 3. testFlag(Qt::Window) would therefore hold for a dialog too, so the type is
  // masked out and compared whole.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

  CBareController keys(kTemplateCreateKey);
  // Declared after its parent, so it is destroyed first and leaves the parent's list of children.
  // In the other order the parent would delete a child that the unique_ptr still owns.
  const auto child = open(keys, window.get());
  EXPECT_EQ(child->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_TRUE(child->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(QtDialogTest, ButtonsCarryTheirMnemonicsAndTheDefaultButtonTakesEnter) {
  struct Case {
    int templateId;
    int id;
    Qt::Key key;
  };
  // Both templates use Alt+C, for different buttons; each case opens its own window, so the two do
  // not compete.
  const Case cases[] = {
      {kTemplateMain, kIdClearNetwork, Qt::Key_C},       {kTemplateMain, kIdCreateKeyField, Qt::Key_K},
      {kTemplateMain, kIdSaveNetwork, Qt::Key_S},        {kTemplateCreateKey, kIdKeyNumeric, Qt::Key_N},
      {kTemplateCreateKey, kIdKeyCatenation, Qt::Key_C}, {kTemplateCreateKey, kIdKeySave, Qt::Key_S},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CBareController controller(c.templateId);
    const auto window = open(controller);
    const auto* button = qobject_cast<QAbstractButton*>(window->controlWidget(c.id));
    ASSERT_NE(button, nullptr);
    // Qt derives this shortcut from the ampersand in the button's text, so a text whose ampersand
    // is lost or escaped fails here.
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::ALT | c.key));
  }

  CBareController controller(kTemplateMain);
  const auto window = open(controller);
  window->show();
  window->activateWindow();
  // Shortcuts reach only the active window, so without activation the key presses below would
  // prove nothing, and the test stops.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->controlWidget(kIdGraphName)->setFocus();
  // The line edit has the focus, so Return has to travel from it to the dialog's default button.
  // That is why kIdOk is expected first in the list of pressed buttons.
  QTest::keyClick(window->controlWidget(kIdGraphName), Qt::Key_Return);
  QTest::keyClick(window->controlWidget(kIdGraphName), Qt::Key_S, Qt::AltModifier);
  // A mnemonic clicks its button the way a mouse does, after a moment.
  EXPECT_TRUE(QTest::qWaitFor([&] { return controller.pressed.size() == 2; }));
  EXPECT_EQ(controller.pressed, (std::vector<int>{kIdOk, kIdSaveNetwork}));
}

TEST_F(QtDialogTest, SortedListsKeepListTextOrderAndOthersInsertionOrder) {
  CBareController controller(kTemplateMain);
  const auto window = open(controller);
  // Mixes upper and lower case, an underscore and a non-ASCII letter. The expected order comes
  // from sortForList() itself, so this test checks that the window agrees with that function, not
  // what the order is.
  const std::vector<std::string> texts{"bob", "Carol", "alice", "Bob", "_x", "Alice", "carol", "Zürich"};
  CListTexts sortedTexts(texts);
  sortForList(sortedTexts);
  const std::vector<std::string> sorted = sortedTexts.strings();

  for (const int id : {kIdGraphs, kIdSourceColumn}) {
    SCOPED_TRACE(id);
    // Of the two lists only kIdGraphs is sorted in the template; the source columns must keep the
    // order they were given in.
    const bool isSorted = id == kIdGraphs;
    window->clearList(id);
    for (const std::string& text : texts) window->addListEntry(id, text);
    EXPECT_EQ(itemTexts(window->controlWidget(id)), isSorted ? sorted : texts);
    // Adding selects nothing.
    EXPECT_EQ(window->selectedListIndex(id), -1);
    EXPECT_EQ(window->selectedListText(id), "");

    // Filling in one call must give the same rows as adding the entries one by one, and must
    // replace the old entries, not append to them.
    window->fillList(id, CListTexts(texts));
    EXPECT_EQ(itemTexts(window->controlWidget(id)), isSorted ? sorted : texts);
    EXPECT_EQ(window->selectedListIndex(id), -1);
  }

  // The selection stays on its entry when another goes in before it.
  window->fillList(kIdGraphs, {"m", "n"});
  // Index 1 of m, n is "n". Adding "a" gives a, m, n, so the selected entry moves to index 2 while
  // its text stays the same.
  window->selectListEntry(kIdGraphs, 1);
  window->addListEntry(kIdGraphs, "a");
  EXPECT_EQ(window->selectedListIndex(kIdGraphs), 2);
  EXPECT_EQ(window->selectedListText(kIdGraphs), "n");
  EXPECT_EQ(static_cast<QComboBox*>(window->controlWidget(kIdGraphs))->currentText(), "n");
  // An index outside the list selects none.
  window->selectListEntry(kIdGraphs, 3);
  EXPECT_EQ(window->selectedListIndex(kIdGraphs), -1);
  // Selects a real entry first, so that the clearing below has a selection to drop.
  window->selectListEntry(kIdGraphs, 0);
  window->clearList(kIdGraphs);
  EXPECT_EQ(window->selectedListIndex(kIdGraphs), -1);

  // What the user picks is what the controller reads, byte for byte.
  window->fillList(kIdNodes, {"agent:zürich", "agent:bob"});
  // Sorted, the rows are agent:bob, agent:zürich. Row 1 is therefore entry 0 of the fill, and the
  // window must map the row back through its sorted order to answer the right text.
  static_cast<QComboBox*>(window->controlWidget(kIdNodes))->setCurrentIndex(1);
  EXPECT_EQ(window->selectedListText(kIdNodes), "agent:zürich");
}

// The list that drops down shows the entries in list order, in rows of one
// height, at most as many as the template leaves room for, and a row the user
// clicks there is the entry the controller reads.
TEST_F(QtDialogTest, ADroppedDownListShowsItsEntriesAndTheClickedOneIsSelected) {
  CBareController controller(kTemplateMain);
  const auto window = open(controller);
  window->show();
  CListTexts texts;
  // Added from 40 down to 1, so insertion order cannot pass for list order. The order goes by
  // text, not by number: n1, n10, n11 come first, which makes the third row agent:n11 and not
  // agent:n3.
  for (int i = 40; i > 0; --i) texts.push_back("agent:n" + intToText(i));
  window->fillList(kIdNodes, texts);
  auto* combo = static_cast<QComboBox*>(window->controlWidget(kIdNodes));
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));

  const QModelIndex first = view->model()->index(0, 0);
  const QModelIndex third = view->model()->index(2, 0);
  EXPECT_EQ(view->model()->data(third).toString().toStdString(), "agent:n11");
  const int rowHeight = view->visualRect(first).height();
  EXPECT_GT(rowHeight, 0);
  EXPECT_EQ(view->visualRect(third).height(), rowHeight);
  // The third row lies exactly two row heights below the first, so there are no gaps and no taller
  // row between them.
  EXPECT_EQ(view->visualRect(third).top(), view->visualRect(first).top() + 2 * rowHeight);
  EXPECT_LE(view->viewport()->height(), combo->maxVisibleItems() * rowHeight);
  EXPECT_GE(view->viewport()->height(), rowHeight);

  // visualRect() answers in viewport coordinates, so the click goes to the viewport and not to the
  // view around it.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(third).center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }));
  EXPECT_EQ(window->selectedListIndex(kIdNodes), 2);
  EXPECT_EQ(window->selectedListText(kIdNodes), "agent:n11");
  EXPECT_EQ(combo->currentText().toStdString(), "agent:n11");
}

TEST_F(QtDialogTest, TheMultipleSelectionListAnswersItsSelectionAscendingAndIgnoresSelectOne) {
  CBareController controller(kTemplateCreateKey);
  const auto window = open(controller);
  window->fillList(kIdKeyColumns, {"name", "boss", "dept", "city"});
  // Selecting a single entry has no effect on a list with multiple selection, so the count stays
  // 0.
  window->selectListEntry(kIdKeyColumns, 0);
  EXPECT_EQ(window->selectedListCount(kIdKeyColumns), 0);

  auto* list = static_cast<QListWidget*>(window->controlWidget(kIdKeyColumns));
  EXPECT_EQ(itemTexts(list), (std::vector<std::string>{"name", "boss", "dept", "city"}));
  // Selected in the order 3, then 1, so that the expected answer 1, 3 shows the indexes come back
  // ascending and not in the order of selection.
  list->item(3)->setSelected(true);
  list->item(1)->setSelected(true);
  EXPECT_EQ(window->selectedListCount(kIdKeyColumns), 2);
  EXPECT_EQ(window->selectedListIndexes(kIdKeyColumns), (std::vector<int>{1, 3}));
  window->clearList(kIdKeyColumns);
  EXPECT_EQ(window->selectedListCount(kIdKeyColumns), 0);
}

TEST_F(QtDialogTest, CheckBoxesRadioButtonsAndEditsShowAndAnswerTheirState) {
  CBareController main(kTemplateMain);
  const auto window = open(main);
  auto* box = static_cast<QCheckBox*>(window->controlWidget(kIdCreateNodes));
  window->setChecked(kIdCreateNodes, true);
  EXPECT_TRUE(box->isChecked());
  // The box was checked through the toolkit, so this click clears it; the toolkit must read the
  // widget's present state, not the one it last set.
  box->click();
  EXPECT_FALSE(window->isChecked(kIdCreateNodes));

  window->setControlText(kIdGraphName, "zürich team");
  EXPECT_EQ(static_cast<QLineEdit*>(window->controlWidget(kIdGraphName))->text(), QString::fromUtf8("zürich team"));
  static_cast<QLineEdit*>(window->controlWidget(kIdAttributeName))->setText("typed");
  EXPECT_EQ(window->controlText(kIdAttributeName), "typed");

  CBareController keys(kTemplateCreateKey);
  const auto keyWindow = open(keys);
  auto* numeric = static_cast<QRadioButton*>(keyWindow->controlWidget(kIdKeyNumeric));
  auto* catenation = static_cast<QRadioButton*>(keyWindow->controlWidget(kIdKeyCatenation));
  // A group may start with nothing checked, and building the window must not pick a button by
  // itself.
  EXPECT_FALSE(keyWindow->isChecked(kIdKeyNumeric));
  EXPECT_FALSE(keyWindow->isChecked(kIdKeyCatenation));
  numeric->click();
  EXPECT_TRUE(keyWindow->isChecked(kIdKeyNumeric));
  catenation->click();  // a click checks one and clears the other
  EXPECT_FALSE(keyWindow->isChecked(kIdKeyNumeric));
  EXPECT_TRUE(keyWindow->isChecked(kIdKeyCatenation));
  // In Qt the checked button of an exclusive group stays checked when told setChecked(false), so
  // leaving the whole group clear takes more than that one call.
  keyWindow->setChecked(kIdKeyCatenation, false);  // the toolkit may clear them all
  EXPECT_FALSE(catenation->isChecked());
  keyWindow->setChecked(kIdKeyNumeric, true);
  EXPECT_TRUE(numeric->isChecked());
  EXPECT_FALSE(keyWindow->isChecked(kIdKeyCatenation));
  // After the group was cleared and set through the toolkit, a click must still clear the other
  // button.
  catenation->click();
  EXPECT_FALSE(numeric->isChecked());
}

TEST_F(QtDialogTest, EscapeAndTheCloseBoxEndTheMainDialogAtOnceAndOkAsksFirst) {
  struct Case {
    const char* how;
    std::function<void(CQtDialog&, CScriptedPrompts&)> act;
    // Nothing here means that the dialog must stay open.
    std::optional<DialogResult> result;
    std::size_t questions;
  };
  // The third and fourth cases differ in the answer: one queues No, the other queues nothing and
  // stands for Escape in the question. Both must leave the dialog open.
  const Case cases[] = {
      {"escape", [](CQtDialog& w, CScriptedPrompts&) { QTest::keyClick(&w, Qt::Key_Escape); }, DialogResult::Cancel, 0},
      {"close box", [](CQtDialog& w, CScriptedPrompts&) { w.close(); }, DialogResult::Cancel, 0},
      {"ok, no",
       [](CQtDialog& w, CScriptedPrompts& p) {
         p.queueAnswer(QMessageBox::No);
         static_cast<QPushButton*>(w.controlWidget(kIdOk))->click();
       },
       std::nullopt, 1},
      {"ok, escape in the question",
       [](CQtDialog& w, CScriptedPrompts&) { static_cast<QPushButton*>(w.controlWidget(kIdOk))->click(); },
       std::nullopt, 1},
      {"ok, yes",
       [](CQtDialog& w, CScriptedPrompts& p) {
         p.queueAnswer(QMessageBox::Yes);
         static_cast<QPushButton*>(w.controlWidget(kIdOk))->click();
       },
       DialogResult::Ok, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case has its own prompts, so the count of questions starts at zero. The window is
    // declared last and goes first, before the dialog and the prompts it refers to.
    CScriptedPrompts prompts;
    CTabulinkDlg dialog;
    CQtDialog window(dialog, prompts);
    window.start();
    window.show();
    c.act(window, prompts);
    EXPECT_EQ(window.dialogResult(), c.result);
    EXPECT_EQ(window.isVisible(), !c.result.has_value());
    // Stops the test on a wrong count, because front() below needs at least one box.
    ASSERT_EQ(prompts.boxes().size(), c.questions);
    if (c.questions > 0) {
      const CScriptedPrompts::CBoxSeen& box = prompts.boxes().front();
      EXPECT_EQ(box.text, "Are you sure you want to close?");
      EXPECT_EQ(box.caption, "Tabulink");
      EXPECT_EQ(box.icon, QMessageBox::Question);
      EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      // Enter in the question confirms closing, while Escape counts as Cancel and keeps the dialog
      // open.
      EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
      EXPECT_EQ(box.escapeButton, QMessageBox::Cancel);
    }
  }
}

TEST_F(QtDialogTest, StartUpRunsTheMainDialogInTheMainWindowUntilItEnds) {
  CQtModalHost host(prompts_);
  CTabulinkApp app;
  bool sawMain = false;
  // initInstance() below does not return until the dialog ends, so the checks are queued
  // beforehand and run from inside its event loop.
  QTimer::singleShot(0, [&] {
    CQtMainWindow* window = nullptr;
    for (QWidget* each : QApplication::topLevelWidgets()) {
      if (auto* main = qobject_cast<CQtMainWindow*>(each); main != nullptr && main->isVisible()) window = main;
    }
    ASSERT_NE(window, nullptr);
    sawMain = window->dialog().dialogTemplate().id == kTemplateMain && window->centralWidget() == &window->dialog() &&
              app.mainWindow() != nullptr;
    // Ends the dialog and with it the loop, which lets initInstance() return. It comes after
    // sawMain is set, so the checks see the window while it is still running.
    QTest::keyClick(&window->dialog(), Qt::Key_Escape);
  });
  EXPECT_FALSE(app.initInstance(host));
  // Shows that the queued checks ran while the window was up; without it the test could pass with
  // the lambda never reached.
  EXPECT_TRUE(sawMain);
  EXPECT_EQ(app.mainWindow(), nullptr);
}

TEST_F(QtDialogTest, AnInformationBoxHasOneOkButtonNoIconAndShowsItsTextAsItStands) {
  CBareController controller(kTemplateMain);
  const auto window = open(controller);
  // Angle brackets, an ampersand, a line break and leading spaces would all change if the box took
  // the text for rich text.
  const std::string text = "Could not read <dynetml> & more\n  indented";
  EXPECT_EQ(window->showMessageBox(text, "Load Error", MessageButtons::Ok), MessageAnswer::Ok);
  ASSERT_EQ(prompts_.boxes().size(), 1u);
  const CScriptedPrompts::CBoxSeen& box = prompts_.boxes().front();
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.caption, "Load Error");
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.buttons, QMessageBox::Ok);
  EXPECT_EQ(box.format, Qt::PlainText);

  for (const auto& [button, answer] :
       {std::pair{QMessageBox::Yes, MessageAnswer::Yes}, std::pair{QMessageBox::No, MessageAnswer::No},
        std::pair{QMessageBox::Cancel, MessageAnswer::Cancel}}) {
    prompts_.queueAnswer(button);
    EXPECT_EQ(window->showMessageBox("?", "Tabulink", MessageButtons::YesNoCancel), answer);
  }
}

TEST_F(QtDialogTest, FileDialogsOfferTheirKindOfFileFirstNoDefaultExtensionAndAskBeforeReplacing) {
  CBareController controller(kTemplateMain);
  const auto window = open(controller);
  // The non-ASCII folder name checks that a path comes back as the same UTF-8 bytes.
  prompts_.queueFileName("/tmp/zürich/table.csv");
  EXPECT_EQ(window->askOpenFileName(), std::optional<std::string>("/tmp/zürich/table.csv"));
  // No file name stands for a cancelled dialog, which must reach the controller as nothing and not
  // as an empty name.
  prompts_.queueFileName(std::nullopt);
  EXPECT_EQ(window->askSaveFileName(), std::nullopt);

  ASSERT_EQ(prompts_.fileDialogs().size(), 2u);
  const auto& open = prompts_.fileDialogs()[0];
  const auto& save = prompts_.fileDialogs()[1];
  EXPECT_EQ(open.mode, QFileDialog::AcceptOpen);
  EXPECT_EQ(open.fileMode, QFileDialog::ExistingFile);
  EXPECT_EQ(save.mode, QFileDialog::AcceptSave);
  EXPECT_EQ(save.fileMode, QFileDialog::AnyFile);
  EXPECT_TRUE(save.confirmsOverwrite);
  for (const auto& seen : prompts_.fileDialogs()) {
    // With no default suffix, a name typed without an extension is kept as typed.
    EXPECT_TRUE(seen.defaultSuffix.isEmpty());
    // Networks first, as no table command asked; every file last.
    ASSERT_EQ(seen.nameFilters.size(), 3);
    EXPECT_TRUE(seen.nameFilters[0].startsWith("Networks (*.xml *.dynetml *.graphml"))
        << seen.nameFilters[0].toStdString();
    EXPECT_EQ(seen.nameFilters[2].toStdString(), "All files (*)");
  }
  // The same call now puts the tables first, since the filter order follows the active command and
  // not the kind of dialog.
  window->setActiveCommand(kIdLoadTable);
  window->askOpenFileName();
  EXPECT_EQ(prompts_.fileDialogs().back().nameFilters.front().toStdString(), "Tables (*.csv *.tsv *.txt)");
}

TEST_F(QtDialogTest, TheWindowIconIsTabulinksOwnAndIsDrawnCentredWhileMinimised) {
  CTabulinkDlg dialog;
  CQtDialog window(dialog, prompts_);
  window.start();
  ASSERT_FALSE(window.windowIcon().isNull());
  EXPECT_FALSE(window.windowIcon().availableSizes().isEmpty());
  // Opaque in the middle and clear in the corner: the checks on the minimised window below compare
  // its middle pixel with this drawing.
  const QImage drawn = drawTabulinkIcon(32);
  EXPECT_EQ(drawn.pixelColor(16, 16).alpha(), 255);
  EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);  // a rounded tile on a clear ground

  window.setWindowState(Qt::WindowMinimized);
  ASSERT_TRUE(window.isMinimized());
  // The window's own painting; a minimised window shows no controls.
  QImage minimised(window.size(), QImage::Format_ARGB32_Premultiplied);
  // Black marks what the window leaves unpainted, so a missing background does not pass for the
  // palette's colour.
  minimised.fill(Qt::black);
  // Without the DrawChildren flag the controls are left out and cannot cover the icon.
  window.render(&minimised, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  const int size = window.style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, &window);
  // The icon's left edge is (width - size + 1) / 2, which rounds an odd remainder up, and half the
  // size leads on to its middle. With a width of 301 and a size of 32 that is 135 + 16 = 151.
  const QPoint centre((window.width() - size + 1) / 2 + size / 2, (window.height() - size + 1) / 2 + size / 2);
  EXPECT_EQ(minimised.pixelColor(centre), drawTabulinkIcon(size).pixelColor(size / 2, size / 2));
  EXPECT_EQ(minimised.pixelColor(2, 2), window.palette().window().color());
}

TEST_F(QtDialogTest, ALongPassShowsAModalProgressDialogThatCannotBeCancelled) {
  CBareController controller(kTemplateMain);
  const auto window = open(controller);
  window->show();

  // A pass that ends quickly shows nothing.
  window->beginProgress("Add Graph", 1000);
  window->reportProgress(500);
  // The show delay has not passed yet, so no dialog has been made.
  EXPECT_EQ(window->passProgress().dialog(), nullptr);
  window->endProgress();

  // With no delay the dialog comes up at the first report, and the test need not wait for real
  // time to pass.
  window->passProgress().setShowDelay(std::chrono::milliseconds(0));
  window->beginProgress("Add Graph", 4000);
  window->reportProgress(1000);
  QProgressDialog* shown = window->passProgress().dialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_TRUE(shown->isModal());
  EXPECT_EQ(shown->windowTitle(), "Add Graph");
  EXPECT_EQ(shown->labelText(), "Add Graph");
  // 1000 of 4000 bytes is a quarter. Comparing value and maximum as a ratio leaves the bar free to
  // use a scale other than bytes.
  EXPECT_EQ(shown->value() * 4, shown->maximum());
  EXPECT_EQ(shown->findChild<QPushButton*>(), nullptr);
  // Neither Escape nor a close request may hide the dialog while the pass is running.
  QTest::keyClick(shown, Qt::Key_Escape);
  shown->close();
  EXPECT_TRUE(shown->isVisible());
  window->reportProgress(9000);  // past the end: full, no further
  EXPECT_EQ(shown->value(), shown->maximum());
  window->endProgress();
  // The dialog is gone after endProgress(), so the pointer in shown must not be used from here on.
  EXPECT_EQ(window->passProgress().dialog(), nullptr);

  // Of unknown size: the bar only shows activity.
  window->beginProgress("Add Attribute", 0);
  window->reportProgress(1 << 20);
  ASSERT_NE(window->passProgress().dialog(), nullptr);
  // A maximum of 0, equal to the minimum, is how Qt's progress bar shows activity without a
  // percentage.
  EXPECT_EQ(window->passProgress().dialog()->maximum(), 0);
  window->endProgress();
}

TEST_F(QtDialogTest, AFailureEscapingAnEventIsShownAndTheDialogStaysOpen) {
  // Keeps the toolkit it is handed in onInitDialog() and uses it in later events, so the window
  // must be started before a button is clicked; open() does that.
  struct CFaultyController final : IDialogController {
    IDialogToolkit* dialog = nullptr;
    int templateId() const override { return kTemplateMain; }
    void onInitDialog(IDialogToolkit& d) override { dialog = &d; }
    void onButton(int) override { dialog->setChecked(kIdLoadTable, true); }  // not a box to check
    void onCancel() override { dialog->endDialog(DialogResult::Cancel); }
  } controller;
  const auto window = open(controller);
  // The toolkit call in onButton() throws inside a Qt event handler. Qt does not support
  // exceptions passing through its event loop, so the window has to catch it and turn it into the
  // message box checked below.
  static_cast<QPushButton*>(window->controlWidget(kIdLoadTable))->click();
  ASSERT_EQ(prompts_.boxes().size(), 1u);
  // The text names the template, the control and the misuse, which is enough to find the wrong
  // call from the message alone.
  EXPECT_EQ(prompts_.boxes()[0].text, "The command failed: dialog 102, control 1002: not a button to check");
  EXPECT_EQ(prompts_.boxes()[0].caption, "Tabulink");
  EXPECT_FALSE(window->dialogResult().has_value());
}
