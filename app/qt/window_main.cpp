#include "app/window_main.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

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

std::string environment(const char* name) { return hasEnvironment(name) ? std::getenv(name) : ""; }

// Without a display the toolkit would abort the process; say why instead.
// A platform chosen by name (offscreen, vnc) needs no display.
bool hasDisplay() {
#if defined(__unix__) && !defined(__APPLE__)
  return hasEnvironment("QT_QPA_PLATFORM") || hasEnvironment("DISPLAY") || hasEnvironment("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

// The platforms to try, in order, when none is chosen by name: each display
// that is set, the session's own kind first. Qt tries a list given this way
// one after the other; left to itself it tries one, X11 even where only a
// Wayland display is set.
void chooseDisplayPlatforms() {
#if defined(__unix__) && !defined(__APPLE__)
  if (hasEnvironment("QT_QPA_PLATFORM")) return;
  std::vector<std::string> platforms;
  if (hasEnvironment("WAYLAND_DISPLAY")) platforms.emplace_back("wayland");
  if (hasEnvironment("DISPLAY"))
    platforms.emplace(environment("XDG_SESSION_TYPE") == "x11" ? platforms.begin() : platforms.end(), "xcb");
  std::string list;
  for (const std::string& platform : platforms) list += (list.empty() ? "" : ";") + platform;
  qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(list));
#endif
}

// The displays that were set, for the message that none could be opened.
std::string displaysNamed() {
  std::string named;
  for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    if (!hasEnvironment(variable)) continue;
    named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + environment(variable);
  }
  return named;
}

QtMessageHandler qtMessages = nullptr;
std::string triedDisplays;

// While the application object starts, Qt's fatal message (no platform could
// be opened: a display that is set but gone, a Wayland socket without the
// Wayland plugin) ends the process with advice to reinstall. Ours says what
// happened and ends it as when there is no display at all.
void startUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (qtMessages != nullptr) qtMessages(type, context, message);
    return;
  }
  std::cerr << "tabulink: could not open the window on the display (" << triedDisplays
            << ");\ngive a command instead, see tabulink --help\n"
            << std::flush;
  std::_Exit(kExitNoDisplay);
}

}  // namespace

int runTabulinkWindow(int argc, char** argv) {
  if (!hasDisplay()) {
    std::cerr << "tabulink: there is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset);\n"
                 "give a command instead, see tabulink --help\n";
    return kExitNoDisplay;
  }
  triedDisplays = displaysNamed();
  chooseDisplayPlatforms();
  qtMessages = qInstallMessageHandler(startUpMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(qtMessages);
  // The desktop entry names the window's application, and with it the icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("tabulink"));
  QApplication::setWindowIcon(loadIconResource(kIconApplication));
  CQtScreenPrompts prompts;
  // `tabulink FILE` opens the window with the file loaded.
  CQtModalHost host(prompts, argc == 2 ? std::string(argv[1]) : std::string());
  CTabulinkApp app(CWorkSettings{&CWorkerPool::process(), {}});
  app.initInstance(host);
  return kExitWindowClosed;
}
