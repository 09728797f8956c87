#pragma once

// Dialog units: the template's measure, tied to the dialog font so that a
// window keeps its proportions whatever the font and the screen's scaling.
// One horizontal unit is a quarter of the font's average character width, one
// vertical unit an eighth of its height. Qt measures in device-independent
// pixels, so a screen scaled to 200 % doubles the units through the pixel
// ratio, and a screen with a larger logical DPI through the font's height.

#include "app/dialog_template.h"

class QFont;

// The average character width and the height of a dialog font, in pixels.
struct CDialogBaseUnits {
  int charWidth = 0;
  int charHeight = 0;
};

// A control's or window's place in pixels.
struct CPixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const CPixelRect&, const CPixelRect&) = default;
};

// Each of the four values converted on its own, rounded to the nearest pixel,
// so that controls of one size in the template get one size on the screen.
CPixelRect dialogUnitsToPixels(const CDialogRect& rect, CDialogBaseUnits units) noexcept;

// The font's base units: the average width of the 52 letters A to Z and a to
// z, rounded to a whole pixel, and the font's height (ascent and descent).
CDialogBaseUnits measureBaseUnits(const QFont& font);

// The template's font at the template's point size; where that family is not
// installed, the platform's own dialog font at the template's point size.
QFont templateFont(const CDialogTemplate& layout);
