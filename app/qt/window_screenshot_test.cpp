// The window drawn on a real X display (Xvfb): the window, the table's
// preview and the network's picture each show something in their places.

#include <cstdlib>
#include <fstream>
#include <set>

#include <QImage>

#include "app/qt/qt_test_support.h"
#include "base/test_support.h"

using namespace tabulink_testing;

namespace {

// The number of colours in the part of `image` at x, y of width w, height h.
std::size_t coloursIn(const QImage& image, int x, int y, int w, int h) {
  std::set<QRgb> colours;
  for (int row = std::max(0, y); row < std::min(image.height(), y + h); ++row) {
    for (int column = std::max(0, x); column < std::min(image.width(), x + w); ++column) {
      colours.insert(image.pixel(column, row));
    }
  }
  return colours.size();
}

TEST(WindowScreenshot, TheWindowThePreviewAndThePictureAreDrawn) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  const std::string shot = dir.file("window.png");
  const std::string command = "xvfb-run -a -s '-screen 0 1600x1000x24' env QT_QPA_PLATFORM=xcb XDG_STATE_HOME='" +
                              dir.path().string() + "' '" TABULINK_SCREENSHOT "' '" + shot +
                              "' '" TABULINK_SOURCE_DIR "/examples/team.csv' >'" + dir.file("log") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("log"));
  const QImage image(QString::fromStdString(shot));
  ASSERT_FALSE(image.isNull());
  std::ifstream places(shot + ".places");
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  std::set<std::string> seen;
  while (places >> name >> x >> y >> w >> h) {
    SCOPED_TRACE(name);
    seen.insert(name);
    EXPECT_GT(w, 50);
    EXPECT_GT(h, 50);
    // A blank or one-colour place would draw nothing of what it shows.
    EXPECT_GT(coloursIn(image, x, y, w, h), 8u);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"picture", "preview", "window"}));
}

}  // namespace
