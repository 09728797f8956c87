#!/usr/bin/env bash
# `make run`: starts what exists of Tabulink on the bundled example.
set -eu
build=${1:-build}
echo "Running the bundled example: $build/app/cli/tabulink examples/team.csv"
"$build/app/cli/tabulink" examples/team.csv
