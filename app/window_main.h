#pragma once

// The window's entry point, for `tabulink` started without arguments. It is
// defined by the Qt front end (the library target tabulink_window, built when
// TABULINK_WINDOW is on); the command line calls it only when that target
// exists and defines TABULINK_HAS_WINDOW.
//
// Runs the application's start-up (CTabulinkApp) over the Qt realization of
// the toolkit and answers the process's exit status. With one argument, the
// window opens with that file loaded. Without a display it
// says so on standard error and answers a non-zero status.
int runTabulinkWindow(int argc, char** argv);
