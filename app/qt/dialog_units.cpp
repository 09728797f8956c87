#include "app/qt/dialog_units.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// value * numerator / denominator, rounded half away from zero: template
// values are never negative, so this is the nearest pixel.
int scaled(int value, int numerator, int denominator) noexcept {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

CPixelRect dialogUnitsToPixels(const CDialogRect& rect, CDialogBaseUnits units) noexcept {
  return CPixelRect{scaled(rect.x, units.charWidth, 4), scaled(rect.y, units.charHeight, 8),
                    scaled(rect.width, units.charWidth, 4), scaled(rect.height, units.charHeight, 8)};
}

CDialogBaseUnits measureBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = 52;
  // Half-pixel rounding of the average, as the width of the two halves of
  // the alphabet: (sum / 26 + 1) / 2.
  const int average = (metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)) / (letters / 2) + 1) / 2;
  return CDialogBaseUnits{average, metrics.height()};
}

QFont templateFont(const CDialogTemplate& layout) {
  const QString family = QString::fromUtf8(layout.fontName.data(), static_cast<qsizetype>(layout.fontName.size()));
  QFont font = QFontDatabase::hasFamily(family) ? QFont(family) : QApplication::font();
  font.setPointSize(layout.fontPoints);
  return font;
}
