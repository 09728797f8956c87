/*
 * Checks how dialog units become pixels, using a table of worked rectangles and fonts measured at
 * run time. Horizontal values scale by a quarter of the base width and vertical ones by an eighth
 * of the base height. The font tests call testApplication() first, because fonts need a running
 * application.
 */
#include "app/qt/dialog_units.h"

#include <cmath>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include "app/dialog_resources.h"
#include "app/qt/qt_test_support.h"

using namespace tabulink_testing;

TEST(DialogUnits, ConvertEachValueToTheNearestPixel) {
  struct Case {
    CDialogRect units;
    CDialogBaseUnits base;
    CPixelRect pixels;
  };
  // With base 6 by 13, x = 7 gives 7 * 6 / 4 = 10.5, so 11, and height 14 gives 14 * 13 / 8 =
  // 22.75, so 23.
  const Case cases[] = {
      // The classic dialog font's 6 by 13 pixels at 100 %.
      {{7, 7, 50, 14}, {6, 13}, {11, 11, 75, 23}},
      {{0, 0, 388, 319}, {6, 13}, {0, 0, 582, 518}},
      {{0, 0, 176, 183}, {6, 13}, {0, 0, 264, 297}},
      {{331, 298, 50, 14}, {6, 13}, {497, 484, 75, 23}},
      // The same font at 200 %: the picture doubles, within a pixel.
      {{7, 7, 50, 14}, {12, 26}, {21, 23, 150, 46}},
      {{0, 0, 388, 319}, {12, 26}, {0, 0, 1164, 1037}},
      // Odd widths round halves up.
      {{1, 1, 2, 4}, {7, 12}, {2, 2, 4, 6}},
      {{0, 0, 0, 0}, {7, 15}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.units.x << "," << c.units.y << "," << c.units.width << "," << c.units.height
                                    << " at " << c.base.charWidth << "x" << c.base.charHeight);
    EXPECT_EQ(dialogUnitsToPixels(c.units, c.base), c.pixels);
  }
}

TEST(DialogUnits, BaseUnitsAreTheFontsAverageLetterWidthAndItsHeight) {
  testApplication();
  QFont font = QApplication::font();
  font.setPixelSize(13);
  const QFontMetrics metrics(font);
  const CDialogBaseUnits units = measureBaseUnits(font);
  EXPECT_EQ(units.charHeight, metrics.ascent() + metrics.descent());
  const double average = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
  // Rounding to a whole pixel moves the average by up to 0.5; the extra 1/52 allows one pixel in
  // the 52-letter sum.
  EXPECT_LE(std::abs(units.charWidth - average), 0.5 + 1.0 / 52) << average;

  // A font twice the size gives units twice the size, within a pixel.
  font.setPixelSize(26);
  const CDialogBaseUnits doubled = measureBaseUnits(font);
  // Both sizes are rounded separately: an average of 6.4 gives 6, its double 12.8 gives 13, and 13
  // is one off 2 * 6.
  EXPECT_NEAR(doubled.charWidth, 2 * units.charWidth, 1);
  EXPECT_NEAR(doubled.charHeight, 2 * units.charHeight, 1);
}

TEST(DialogUnits, TheTemplateFontFallsBackToThePlatformFontAtTheTemplatesSize) {
  testApplication();
  const CDialogTemplate& main = mainDialogTemplate();
  const QFont font = templateFont(main);
  EXPECT_EQ(font.pointSize(), main.fontPoints);
  const QString family = QString::fromUtf8(main.fontName.data(), static_cast<qsizetype>(main.fontName.size()));
  // The expected family depends on the fonts installed on the machine running the test.
  const QString expected = QFontDatabase::hasFamily(family) ? family : QApplication::font().family();
  EXPECT_EQ(font.family(), expected);
}
