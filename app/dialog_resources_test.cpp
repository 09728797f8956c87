/*
 * Pins the two dialog templates against accidental edits: lookup by id, sizes and window styles,
 * unique control ids, controls within the dialog's bounds, and the kind, text, place and style of
 * chosen controls. The expected values are written out again here, so a deliberate change of
 * layout has to be made in both places. Labels and frames have no id of their own and are checked
 * by their texts.
 */
#include "app/dialog_resources.h"

#include <set>

#include "base/test_support.h"

namespace {

// Gathers the ids of the controls with a style, so that a test can compare the whole set and also
// notice a control that gained the style by mistake. Controls without an id are left out, as they
// could not be told apart.
std::set<int> idsWith(const CDialogTemplate& layout, unsigned style) {
  std::set<int> ids;
  for (const CControlTemplate& control : layout.controls) {
    if (control.id != kNoControlId && control.has(style)) ids.insert(control.id);
  }
  return ids;
}

}  // namespace

TEST(DialogResources, TemplatesAreFoundByTheirIds) {
  // Compares addresses, not contents: both ways to a template must lead to the same object.
  EXPECT_EQ(findDialogTemplate(kTemplateMain), &mainDialogTemplate());
  EXPECT_EQ(findDialogTemplate(kTemplateCreateKey), &createKeyDialogTemplate());
  // 128 is the application icon's id, which names no dialog.
  EXPECT_EQ(findDialogTemplate(128), nullptr);

  const CDialogTemplate& main = mainDialogTemplate();
  EXPECT_EQ(main.caption, "Tabulink");
  EXPECT_EQ(main.fontName, "MS Sans Serif");
  EXPECT_EQ(main.fontPoints, 8);
  EXPECT_EQ(main.width, 388);
  EXPECT_EQ(main.height, 319);
  EXPECT_TRUE(main.has(kDialogCaption | kDialogSystemMenu | kDialogAppWindow));

  const CDialogTemplate& key = createKeyDialogTemplate();
  EXPECT_EQ(key.caption, "Create Key");
  EXPECT_EQ(key.width, 176);
  EXPECT_EQ(key.height, 183);
  // Only the main dialog is marked as an application window.
  EXPECT_FALSE(key.has(kDialogAppWindow));
}

TEST(DialogResources, ControlIdsAreUniqueAndControlsLieInsideTheDialog) {
  for (const CDialogTemplate* layout : {&mainDialogTemplate(), &createKeyDialogTemplate()}) {
    SCOPED_TRACE(layout->id);
    std::set<int> seen;
    for (const CControlTemplate& control : layout->controls) {
      SCOPED_TRACE(control.text);
      // Labels and frames all share kNoControlId, which would otherwise count as a duplicate.
      if (control.id != kNoControlId) {
        // insert reports false for an id already seen in this dialog; the set starts afresh for
        // the next one.
        EXPECT_TRUE(seen.insert(control.id).second) << control.id;
      }
      EXPECT_LE(control.rect.x + control.rect.width, layout->width);
      // A drop-down list's height includes the list it drops, which may reach past the dialog.
      if (control.kind != ControlKind::DropDownList) {
        EXPECT_LE(control.rect.y + control.rect.height, layout->height);
      }
    }
  }
}

TEST(DialogResources, ControlsHaveTheirKindTextPlaceAndStyle) {
  struct Case {
    // Each case names its dialog, so one table covers controls of both.
    const CDialogTemplate& layout;
    int id;
    ControlKind kind;
    std::string_view text;
    CDialogRect rect;
  };
  const CDialogTemplate& main = mainDialogTemplate();
  const CDialogTemplate& key = createKeyDialogTemplate();
  const Case cases[] = {
      {main, kIdLoadNetwork, ControlKind::PushButton, "Load Network", {7, 7, 50, 14}},
      {main, kIdTablePath, ControlKind::Edit, "", {126, 7, 249, 14}},
      {main,
       kIdCreateNodes,
       ControlKind::CheckBox,
       "Check to create new nodes from those discovered while parsing.",
       {73, 30, 242, 10}},
      {main, kIdTargetNodeSet, ControlKind::DropDownList, "", {200, 90, 61, 118}},
      {main, kIdValueColumn, ControlKind::DropDownList, "", {224, 173, 153, 64}},
      {main, kIdNodes, ControlKind::DropDownList, "", {224, 260, 151, 146}},
      {main, kIdCreateKeyField, ControlKind::PushButton, "Create &Key Field", {72, 298, 68, 14}},
      {main, kIdOk, ControlKind::PushButton, "OK", {331, 298, 50, 14}},
      {key, kIdKeyColumns, ControlKind::ListBox, "", {7, 21, 162, 93}},
      {key, kIdKeyCatenation, ControlKind::RadioButton, "&Catenation of field data", {25, 145, 97, 10}},
      {key, kIdKeySave, ControlKind::PushButton, "&Save", {119, 162, 50, 14}},
      {key, kIdKeyCancel, ControlKind::PushButton, "Cancel", {7, 162, 50, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CControlTemplate* control = c.layout.findControl(c.id);
    // Ends the test here when the id is missing, since the lines below read through the pointer.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, c.kind);
    EXPECT_EQ(control->text, c.text);
    EXPECT_EQ(control->rect.x, c.rect.x);
    EXPECT_EQ(control->rect.y, c.rect.y);
    EXPECT_EQ(control->rect.width, c.rect.width);
    EXPECT_EQ(control->rect.height, c.rect.height);
  }
  // Many controls carry this id, yet a search for it finds none rather than the first label.
  EXPECT_EQ(main.findControl(kNoControlId), nullptr);

  // The sorted lists are those of nodesets, graphs and nodes. The drop-down lists of table columns
  // are absent from the set.
  EXPECT_EQ(idsWith(main, kStyleSorted),
            (std::set<int>{kIdSourceNodeSet, kIdTargetNodeSet, kIdAttributeNodeSet, kIdGraphs, kIdNodes}));
  // The key column list must stay unsorted, because its indexes serve as column numbers.
  EXPECT_EQ(idsWith(key, kStyleSorted), std::set<int>{});
  EXPECT_EQ(idsWith(key, kStyleExtendedSelection | kStyleBorder | kStyleVScroll), std::set<int>{kIdKeyColumns});
  // Exactly one default button in each dialog.
  EXPECT_EQ(idsWith(main, kStyleDefaultButton), std::set<int>{kIdOk});
  EXPECT_EQ(idsWith(key, kStyleDefaultButton), std::set<int>{kIdKeySave});
  EXPECT_EQ(idsWith(main, kStyleDisabled), std::set<int>{kIdTablePath});
  EXPECT_EQ(idsWith(main, kStyleAutoHScroll), (std::set<int>{kIdTablePath, kIdGraphName, kIdAttributeName}));
}

TEST(DialogResources, LabelsAndFramesKeepTheirTexts) {
  std::set<std::string_view> texts;
  for (const CControlTemplate& control : mainDialogTemplate().controls) {
    if (control.id == kNoControlId) texts.insert(control.text);
  }
  for (const std::string_view text :
       {"Add Graph", "Add Attribute", "Current Network",
        "Source column:", "Attribute value column:", "Nodes:", "Add attributes from the table to the network. "}) {
    // Texts must match to the last character, including the space that ends the "Add attributes"
    // sentence.
    EXPECT_EQ(texts.count(text), 1u) << text;
  }
  // 13 labels and 3 frames, all with different texts; a repeated text would merge in the set and
  // lower the count.
  EXPECT_EQ(texts.size(), 16u);
}
