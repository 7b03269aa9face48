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
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every fuzz target over its seeds is among the tests (label fuzz); scripts/fuzz.sh
# builds them with libFuzzer to search for new inputs.
# Four times as many tests as cores: lumbra-watch's tests mostly wait for
# the programs they run, some of them for minutes the programs count.
tests=$((jobs * 4))
# The tests mostly wait, lumbra-watch's above all: as a build system that
# runs each test once what it needs is built, each test program's tests
# start as soon as it and the programs it runs are built, beside the rest of
# the build (lumbra-watch's, most of the tests' time, first), and the other
# tests follow the build. Their reports come last, in that order.
early_pids=()
early_logs=()
start_early() { # target, ctest regex, log
  cmake --build build/test -j "$jobs" --target "$1"
  setsid bash -c 'cd build/test && exec ctest --output-on-failure -j "$1" -R "$2" >"$3" 2>&1' \
    early "$tests" "$2" "$3" &
  early_pids+=("$!")
  early_logs+=("build/test/$3")
}
# Should the build fail, the early tests and the programs they run go with it.
trap 'for pid in "${early_pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done' EXIT
start_early LumbraWatchTests '^LumbraWatchTests' lumbra-watch-tests.log
start_early VessamireTests '^VessamireTests' vessamire-tests.log
status=0
cmake --build build/test -j "$jobs" || status=$?
if [ "$status" -eq 0 ]; then
  (cd build/test && ctest --output-on-failure -j "$tests" -E '^(LumbraWatch|Vessamire)Tests') || status=$?
fi
for pid in "${early_pids[@]}"; do
  wait "$pid" || status=$((status ? status : 1))
done
trap - EXIT
for log in "${early_logs[@]}"; do cat "$log"; done
exit "$status"
