/*
 * Lays out the two dialogs as compile-time constants: an array of controls for each, wrapped in a
 * template with the caption, font, size and window style. Callers get references or pointers to
 * these constants, either by a named function or by resource id, and so share one copy and free
 * nothing. A rectangle is x, y, width and height within the dialog, and a control given no style
 * argument takes the template type's default.
 */
#include "app/dialog_resources.h"

#include <array>

namespace {

// Both templates use this font and size, so a change here affects both dialogs.
constexpr std::string_view kDialogFont = "MS Sans Serif";
constexpr int kDialogFontPoints = 8;

using K = ControlKind;

// Builds a caption that no code addresses: it carries kNoControlId, which findControl does not
// find. It returns a full CControlTemplate so that labels can stand among the other entries of an
// array whose element type is deduced.
constexpr CControlTemplate label(std::string_view text, CDialogRect rect) {
  return {kNoControlId, K::StaticText, text, rect, kStyleNone};
}

// A frame is only drawn around its controls and does not contain them: they are entries of their
// own with positions in the dialog. Moving a frame therefore means moving them too. "Add Graph"
// spans 61 to 61 + 67 = 128 downwards, and its Add button ends inside it at 108 + 14 = 122.
constexpr CControlTemplate group(std::string_view text, CDialogRect rect) {
  return {kNoControlId, K::GroupBox, text, rect, kStyleNone};
}

// Each label comes right before the control it names, so that tab order and
// the label's place in the list agree.
constexpr std::array kMainControls{
    CControlTemplate{kIdLoadNetwork, K::PushButton, "Load Network", {7, 7, 50, 14}},
    CControlTemplate{kIdLoadTable, K::PushButton, "Load Table", {72, 7, 50, 14}},
    CControlTemplate{kIdTablePath, K::Edit, "", {126, 7, 249, 14}, kStyleDisabled | kStyleAutoHScroll},
    CControlTemplate{kIdCreateNodes,
                     K::CheckBox,
                     "Check to create new nodes from those discovered while parsing.",
                     {73, 30, 242, 10}},

    label("Add a graph to the network based on edges from the source and target columns", {7, 47, 374, 8}),
    group("Add Graph", {7, 61, 374, 67}),
    label("Source column:", {17, 73, 51, 17}),
    CControlTemplate{kIdSourceColumn, K::DropDownList, "", {72, 73, 61, 89}},
    label("Target column:", {146, 73, 49, 17}),
    CControlTemplate{kIdTargetColumn, K::DropDownList, "", {200, 73, 61, 88}},
    label("Source nodeset:", {15, 90, 57, 8}),
    CControlTemplate{kIdSourceNodeSet, K::DropDownList, "", {72, 90, 61, 117}, kStyleSorted},
    label("Target nodeset:", {143, 90, 54, 8}),
    CControlTemplate{kIdTargetNodeSet, K::DropDownList, "", {200, 90, 61, 118}, kStyleSorted},
    label("Name:", {269, 90, 24, 8}),
    CControlTemplate{kIdGraphName, K::Edit, "", {294, 90, 83, 14}, kStyleAutoHScroll},
    CControlTemplate{kIdAddGraph, K::PushButton, "Add", {15, 108, 57, 14}},

    label("Add attributes from the table to the network. ", {7, 141, 374, 8}),
    group("Add Attribute", {7, 159, 374, 70}),
    label("Node column:", {18, 173, 49, 8}),
    CControlTemplate{kIdNodeColumn, K::DropDownList, "", {72, 173, 61, 91}},
    label("Attribute value column:", {144, 173, 72, 8}),
    CControlTemplate{kIdValueColumn, K::DropDownList, "", {224, 173, 153, 64}},
    label("Nodeset:", {32, 190, 31, 8}),
    CControlTemplate{kIdAttributeNodeSet, K::DropDownList, "", {72, 190, 61, 103}, kStyleSorted},
    label("Attribute name:", {166, 190, 52, 8}),
    CControlTemplate{kIdAttributeName, K::Edit, "", {224, 190, 83, 14}, kStyleAutoHScroll},
    CControlTemplate{kIdAddAttribute, K::PushButton, "Add", {15, 208, 57, 14}},

    group("Current Network", {12, 245, 369, 38}),
    label("Graphs:", {37, 260, 30, 8}),
    CControlTemplate{kIdGraphs, K::DropDownList, "", {72, 260, 108, 139}, kStyleSorted},
    label("Nodes:", {191, 260, 30, 8}),
    CControlTemplate{kIdNodes, K::DropDownList, "", {224, 260, 151, 146}, kStyleSorted},

    CControlTemplate{kIdClearNetwork, K::PushButton, "&Clear Network", {15, 298, 50, 14}},
    CControlTemplate{kIdCreateKeyField, K::PushButton, "Create &Key Field", {72, 298, 68, 14}},
    CControlTemplate{kIdSaveNetwork, K::PushButton, "&Save Network", {274, 298, 50, 14}},
    CControlTemplate{kIdOk, K::PushButton, "OK", {331, 298, 50, 14}, kStyleDefaultButton},
};

// The column list has no kStyleSorted, and must not get it: the dialog uses the selected list
// indexes as column numbers. Save is listed before Cancel although it stands to the right of it,
// so it also comes first in tab order. Save is the default button, the one the Enter key presses.
constexpr std::array kCreateKeyControls{
    label("Select one or more columns to uniquely identify a row.", {7, 7, 162, 10}),
    CControlTemplate{
        kIdKeyColumns, K::ListBox, "", {7, 21, 162, 93}, kStyleExtendedSelection | kStyleBorder | kStyleVScroll},
    label("Specify how to create a key from the seleted columns.", {7, 122, 162, 8}),
    CControlTemplate{kIdKeyNumeric, K::RadioButton, "&Numeric", {25, 133, 97, 10}},
    CControlTemplate{kIdKeyCatenation, K::RadioButton, "&Catenation of field data", {25, 145, 97, 10}},
    CControlTemplate{kIdKeySave, K::PushButton, "&Save", {119, 162, 50, 14}, kStyleDefaultButton},
    CControlTemplate{kIdKeyCancel, K::PushButton, "Cancel", {7, 162, 50, 14}},
};

// Controls have to end within 388 by 319, as OK does at 331 + 50 = 381 and 298 + 14 = 312.
// Drop-down lists may go lower because their height counts the opened list: Nodes reaches 260 +
// 146 = 406.
constexpr CDialogTemplate kMainTemplate{kTemplateMain,
                                        "Tabulink",
                                        kDialogFont,
                                        kDialogFontPoints,
                                        388,
                                        319,
                                        kDialogCaption | kDialogSystemMenu | kDialogAppWindow,
                                        kMainControls};

// Unlike the main dialog it has no kDialogAppWindow. The size leaves a margin of 7 beyond the Save
// button, which ends at 119 + 50 = 169 of 176 and 162 + 14 = 176 of 183.
constexpr CDialogTemplate kCreateKeyTemplate{
    kTemplateCreateKey, "Create Key", kDialogFont, kDialogFontPoints, 176, 183, kDialogCaption | kDialogSystemMenu,
    kCreateKeyControls};

}  // namespace

// The same object that findDialogTemplate returns for kTemplateMain, so the addresses can be
// compared.
const CDialogTemplate& mainDialogTemplate() noexcept { return kMainTemplate; }

const CDialogTemplate& createKeyDialogTemplate() noexcept { return kCreateKeyTemplate; }

// A new dialog needs a branch here as well as its template, or its id yields null.
const CDialogTemplate* findDialogTemplate(int templateId) noexcept {
  if (templateId == kTemplateMain) return &kMainTemplate;
  if (templateId == kTemplateCreateKey) return &kCreateKeyTemplate;
  return nullptr;
}
