#!/usr/bin/env bash
# Builds the programs (optimised) and runs the main one with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESSAMIRE_TESTS=OFF -DVESSAMIRE_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -x build/release/lumbra-mcp ]; then
  exec build/release/lumbra-mcp "$@"
elif [ -x build/release/lumbra-hook ]; then
  exec build/release/lumbra-hook "$@"
else
  echo "Built the core library (build/release/libVessamireCore.a); no program exists yet."
fi
