#!/usr/bin/env bash
# Builds the programs (optimised) and runs lumbra-watch with this script's
# arguments: the agents' sessions live in the terminal until Ctrl-C (or q),
# as JSON lines when standard output is no terminal. Build output goes to
# standard error, so standard output is the program's alone.
set -euo pipefail
exec 3>&1 1>&2
# The commands lumbra-watch shows name this script as it was typed, so that
# they run when copied into the same shell (lumbra-watch itself is not on PATH).
export VESSAMIRE_WATCH_COMMAND="$0"
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESSAMIRE_TESTS=OFF -DVESSAMIRE_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
exec 1>&3 3>&-
exec build/release/lumbra-watch "$@"
