#!/usr/bin/env bash
# `make run`: opens the window when there is a display and the window was
# built; otherwise runs the bundled example on the command line.
set -eu
build=${1:-build}
tabulink="$build/app/cli/tabulink"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && grep -q '^TABULINK_WINDOW:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null \
    && [ -d "$build/app/qt" ]; then
  # Status 3: a display is set but none could be opened; the example runs instead.
  status=0
  "$tabulink" || status=$?
  [ "$status" = 3 ] || exit "$status"
  echo "The window could not open: running the bundled example on the command line instead."
else
  echo "No display for the window: running the bundled example on the command line instead."
fi
set -x
"$tabulink" build --table examples/team.csv --graph person,manager --graph person,skill,agent,knowledge \
  --attribute person,location,agent,city -o "$build/team.xml"
"$tabulink" summary "$build/team.xml" --graph "agent x knowledge"
