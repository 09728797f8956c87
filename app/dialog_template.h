#pragma once

// A dialog template: the window a dialog controller runs in, as data. Every
// realization of the toolkit builds its controls from one of these, so the
// window and the headless front end agree on ids, kinds, texts and styles.
//
// Positions and sizes are in dialog units: x and width in quarters of the
// dialog font's average character width, y and height in eighths of its
// height. For a drop-down list the height includes the list that drops down;
// the closed box is one text line high.

#include <span>
#include <string_view>

// The control ids the templates use where a control has none of its own
// (labels and group boxes).
inline constexpr int kNoControlId = -1;

enum class ControlKind {
  PushButton,
  Edit,
  CheckBox,      // an automatic check box: a click toggles it
  RadioButton,   // an automatic radio button: a click checks it, the others of the dialog clear
  DropDownList,  // a list that drops down; its entries cannot be typed over
  ListBox,       // an always-open list
  StaticText,
  GroupBox,
};

// Control styles, combined as bits.
inline constexpr unsigned kStyleNone = 0;
inline constexpr unsigned kStyleSorted = 1u << 0;             // lists: entries kept in list text order
inline constexpr unsigned kStyleExtendedSelection = 1u << 1;  // list boxes: several entries selectable
inline constexpr unsigned kStyleDisabled = 1u << 2;
inline constexpr unsigned kStyleAutoHScroll = 1u << 3;  // edits: text scrolls instead of stopping
inline constexpr unsigned kStyleBorder = 1u << 4;
inline constexpr unsigned kStyleVScroll = 1u << 5;
inline constexpr unsigned kStyleDefaultButton = 1u << 6;  // push buttons: the Enter key presses it

// Dialog styles, combined as bits.
inline constexpr unsigned kDialogCaption = 1u << 0;     // a caption bar
inline constexpr unsigned kDialogSystemMenu = 1u << 1;  // a system menu with Close and a close box
inline constexpr unsigned kDialogAppWindow = 1u << 2;   // listed in the task bar

struct CDialogRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct CControlTemplate {
  int id = kNoControlId;
  ControlKind kind = ControlKind::StaticText;
  std::string_view text;  // a button's, label's or group's text; "&" marks the mnemonic
  CDialogRect rect;
  unsigned style = kStyleNone;

  constexpr bool has(unsigned styleBits) const noexcept { return (style & styleBits) == styleBits; }
};

struct CDialogTemplate {
  int id = 0;
  std::string_view caption;
  std::string_view fontName;
  int fontPoints = 0;
  int width = 0;  // client area, dialog units
  int height = 0;
  unsigned style = kDialogCaption;
  // In tab order; controls without an id are labels and frames.
  std::span<const CControlTemplate> controls;

  constexpr bool has(unsigned styleBits) const noexcept { return (style & styleBits) == styleBits; }

  // The control with this id; null when there is none (kNoControlId included).
  const CControlTemplate* findControl(int controlId) const noexcept;
};
