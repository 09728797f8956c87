#pragma once

// The exit statuses of `tabulink` started without arguments.

inline constexpr int kExitWindowClosed = 0;
// No display to open the window on: scripts may run the command line instead.
inline constexpr int kExitNoDisplay = 3;
