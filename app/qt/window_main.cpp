#include "app/window_main.h"

#include <cstdlib>
#include <iostream>

#include <QApplication>
#include <QIcon>

#include "app/dialog_resources.h"
#include "app/qt/qt_modal_host.h"
#include "app/qt/qt_prompts.h"
#include "app/qt/tabulink_icon.h"
#include "app/qt/window_exit.h"
#include "app/tabulink_app.h"

namespace {

bool hasEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Without a display the toolkit would abort the process; say why instead.
// A platform chosen by name (offscreen, vnc) needs no display.
bool hasDisplay() {
#if defined(__unix__) && !defined(__APPLE__)
  return hasEnvironment("QT_QPA_PLATFORM") || hasEnvironment("DISPLAY") || hasEnvironment("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

}  // namespace

int runTabulinkWindow(int argc, char** argv) {
  if (!hasDisplay()) {
    std::cerr << "tabulink: there is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset);\n"
                 "give a command instead, see tabulink --help\n";
    return kExitNoDisplay;
  }
  QApplication application(argc, argv);
  // The desktop entry names the window's application, and with it the icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("tabulink"));
  QApplication::setWindowIcon(loadIconResource(kIconApplication));
  CQtScreenPrompts prompts;
  CQtModalHost host(prompts);
  CTabulinkApp app;
  app.initInstance(host);
  return kExitWindowClosed;
}
