// Draws the main window on a real display, as a user sees it: the example
// table loaded (the preview), a graph added (the overview and the picture),
// the File menu open. Writes the screen to a PNG file and, beside it, the
// places of the window, the preview and the picture, a line each:
//   window_screenshot OUT.png TABLE

#include <iostream>
#include <ostream>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/dialog_resources.h"
#include "app/main_window_controller.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_dialog.h"
#include "app/qt/qt_prompts.h"
#include "base/atomic_file.h"
#include "base/nsp_exception.h"

namespace {

// Answers the one file dialog with the table.
class CTablePrompts final : public IQtPrompts {
public:
  explicit CTablePrompts(QString table) : table_(std::move(table)) {}
  int runMessageBox(QMessageBox&) override { return QMessageBox::Cancel; }
  QString runFileDialog(QFileDialog&) override { return table_; }

private:
  QString table_;
};

void writePlace(std::ostream& out, const char* name, const QWidget& widget) {
  const QPoint at = widget.mapToGlobal(QPoint(0, 0));
  out << name << ' ' << at.x() << ' ' << at.y() << ' ' << widget.width() << ' ' << widget.height() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: window_screenshot OUT.png TABLE\n";
    return 2;
  }
  QApplication application(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  CTablePrompts prompts(QString::fromLocal8Bit(argv[2]));
  CTabulinkDlg dialog(CWorkSettings{&CWorkerPool::process(), {}});
  CMainWindowController controller(dialog);
  CQtMainWindow window(controller, prompts);
  window.move(0, 0);
  window.resize(1500, 820);
  window.start();
  static_cast<QPushButton*>(window.dialog().controlWidget(kIdLoadTable))->click();
  static_cast<QComboBox*>(window.dialog().controlWidget(kIdTargetColumn))->setCurrentIndex(1);
  static_cast<QPushButton*>(window.dialog().controlWidget(kIdAddGraph))->click();
  QTest::qWait(500);
  window.fileMenu()->popup(
      window.menuBar()->mapToGlobal(window.menuBar()->actionGeometry(window.fileMenu()->menuAction()).bottomLeft()));
  QTest::qWait(500);
  const bool saved = window.screen()->grabWindow(0).save(out, "PNG");
  CAtomicFile places((out + ".places").toStdString());
  writePlace(places.stream(), "window", window);
  writePlace(places.stream(), "preview", *window.previewTable());
  writePlace(places.stream(), "picture", *window.picturePane());
  window.fileMenu()->hide();
  try {
    places.commit();
  } catch (const nsp_exception& failure) {
    std::cerr << "window_screenshot: " << failure.what() << "\n";
    return 1;
  }
  return saved ? 0 : 1;
}
