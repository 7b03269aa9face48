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
flags="-Og -g1"
# Where the memory holds four gigabytes a job, g++ collects its garbage only
# past a gigabyte: an eighth less compile time for the large batches of
# tests, which then take up to three and a half gigabytes each rather than
# two and a third.
memory_kb=$(awk '/^MemTotal:/ {print $2}' /proc/meminfo)
# A container's own limit, where it has one below the machine's.
limit=$(cat /sys/fs/cgroup/memory.max 2>/dev/null || echo max)
if [[ "$limit" =~ ^[0-9]+$ ]] && [ "$((limit / 1024))" -lt "$memory_kb" ]; then
  memory_kb=$((limit / 1024))
fi
if [ "$((memory_kb / jobs))" -ge $((4 * 1024 * 1024)) ]; then
  flags="$flags --param=ggc-min-expand=200 --param=ggc-min-heapsize=1048576"
fi
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="$flags" \
  -DVESSAMIRE_SANITIZE=ON -DVESSAMIRE_WERROR=ON -DVESSAMIRE_BENCHMARKS=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every fuzz target over its seeds is among the tests (label fuzz); scripts/fuzz.sh
# builds them with libFuzzer to search for new inputs.
# Four times as many tests as cores: lumbra-watch's tests mostly wait for
# the programs they run, some of them for minutes the programs count.
tests=$((jobs * 4))
# lumbra-watch's tests are most of the tests' time, and most of it they wait:
# as a build system that runs each test once what it needs is built, they
# start as soon as they and the programs they run are built, beside the rest
# of the build, and the other tests follow it.
cmake --build build/test -j "$jobs" --target LumbraWatchTests
setsid bash -c 'cd build/test && exec ctest --output-on-failure -j "$1" -R "^LumbraWatch" >lumbra-watch-tests.log 2>&1' \
  early "$tests" &
early=$!
# Should the build fail, the early tests and the programs they run go with it.
trap 'kill -- "-$early" 2>/dev/null || true' EXIT
status=0
cmake --build build/test -j "$jobs" || status=$?
if [ "$status" -eq 0 ]; then
  (cd build/test && ctest --output-on-failure -j "$tests" -E '^LumbraWatch') || status=$?
fi
wait "$early" || status=$((status ? status : 1))
trap - EXIT
cat build/test/lumbra-watch-tests.log
exit "$status"
