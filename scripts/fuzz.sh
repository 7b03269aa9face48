#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs one or all of
# them: each first over its seeds (Fuzz/seeds/<Target>) and the inputs kept
# from earlier runs (build/fuzz/corpus/<Target>), then for SECONDS more.
#   scripts/fuzz.sh                      every target, 60 seconds each
#   scripts/fuzz.sh ShellCommandFuzz 600 one target for ten minutes
#   scripts/fuzz.sh all 5                every target briefly
# (The test build runs every target once over its seeds, without the engine.)
# A failing input is kept in build/fuzz/artifacts and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-60}
jobs=${VESSAMIRE_JOBS:-$(nproc)}
clang_c=${VESSAMIRE_FUZZ_CC:-clang-19}
clang_cxx=${VESSAMIRE_FUZZ_CXX:-clang++-19}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_C_COMPILER="$clang_c" -DCMAKE_CXX_COMPILER="$clang_cxx" \
  -DVESSAMIRE_FUZZ=ON -DVESSAMIRE_TESTS=OFF -DVESSAMIRE_BENCHMARKS=OFF >/dev/null
if [ "$target" = all ]; then
  cmake --build build/fuzz -j "$jobs" --target VessamireFuzz
  mapfile -t targets < <(find build/fuzz/fuzz -maxdepth 1 -type f -name '*Fuzz' -printf '%f\n' | sort)
else
  cmake --build build/fuzz -j "$jobs" --target "$target"
  targets=("$target")
fi

symbolizer=$(command -v llvm-symbolizer-19 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for name in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$name
  seeds=Fuzz/seeds/$name
  mkdir -p "$corpus" build/fuzz/artifacts build/fuzz/logs
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1
           -artifact_prefix="build/fuzz/artifacts/$name-")
  [ -f "Fuzz/dictionaries/$name.dict" ] && options+=(-dict="Fuzz/dictionaries/$name.dict")
  directories=("$corpus")
  [ -d "$seeds" ] && directories+=("$seeds")
  log=build/fuzz/logs/$name.log
  if "build/fuzz/fuzz/$name" "${options[@]}" "${directories[@]}" >"$log" 2>&1; then
    echo "$name: $(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}') executions, no failure"
  else
    echo "$name: FAILED (log $log)"
    grep -E 'ERROR|fuzz property broken|runtime error|SUMMARY|Test unit written' "$log" | head -20 || true
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}"
  exit 1
fi
