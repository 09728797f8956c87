#!/usr/bin/env bash
# `make run`: runs the bundled example on the command line.
set -eu
build=${1:-build}
tabulink="$build/app/cli/tabulink"
set -x
"$tabulink" build --table examples/team.csv --graph person,manager --graph person,skill,agent,knowledge \
  --attribute person,location,agent,city -o "$build/team.xml"
