#!/usr/bin/env bash
# Builds everything with the sanitizers and warnings as errors, then runs every test
# and every fuzz target over its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${VESSAMIRE_JOBS:-$(nproc)}
# Let clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# -Og, not -O1: the sanitizers check the same and the warnings that need the
# optimiser still come, for about a quarter less compile time.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" \
  -DVESSAMIRE_SANITIZE=ON -DVESSAMIRE_WERROR=ON -DVESSAMIRE_BENCHMARKS=ON
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every fuzz target over its seeds is among the tests (label fuzz); scripts/fuzz.sh
# builds them with libFuzzer to search for new inputs.
# Four times as many tests as cores: lumbra-watch's tests mostly wait for
# the programs they run, some of them for minutes the programs count.
(cd build/test && ctest --output-on-failure -j "$((jobs * 4))")
