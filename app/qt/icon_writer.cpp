// Writes Tabulink's icon as PNG files for installation: `icon_writer FOLDER
// SIZE...` writes FOLDER/tabulink-SIZE.png for each size, drawn by the same
// code as the window's icon.

#include <iostream>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "app/qt/tabulink_icon.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: icon_writer FOLDER SIZE...\n";
    return 2;
  }
  const QGuiApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const QString size = QString::fromLocal8Bit(argv[i]);
    bool isNumber = false;
    const int pixels = size.toInt(&isNumber);
    const QString path = folder + QStringLiteral("/tabulink-") + size + QStringLiteral(".png");
    if (!isNumber || pixels <= 0 || !drawTabulinkIcon(pixels).save(path, "PNG")) {
      std::cerr << "icon_writer: could not write " << path.toStdString() << "\n";
      return 1;
    }
  }
  return 0;
}
