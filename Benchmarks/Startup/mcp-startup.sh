#!/usr/bin/env bash
# Start-up of lumbra-mcp to its first reply: each run pipes one initialize
# line into the program and is timed whole, from starting the process to its
# exit after the reply; beside it, the same for a minimal C++ program that
# echoes the line. Prints the median and mean of each, and the ratio.
#
#   bash Benchmarks/Startup/mcp-startup.sh build/bench/lumbra-mcp [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="${1:?usage: mcp-startup.sh <lumbra-mcp> [runs]}"
runs="${2:-300}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O2 -o "$work/echo-line" "$here/EchoLine.cpp"
line='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}'
printf '%s\n' "$line" > "$work/input"
export VESSAMIRE_DATA_DIR="$work/data"

# Microseconds per run, one number a line.
measure() {
  local command="$1" i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$command" < "$work/input" > "$work/output"
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done
}
summary() {
  sort -n | awk '{ v[NR] = $1; s += $1 } END { printf "%d %d\n", v[int((NR + 1) / 2)], s / NR }'
}

# Warm the page cache, and check the replies.
"$program" < "$work/input" | grep -q '"protocolVersion":"2025-11-25"'
"$work/echo-line" < "$work/input" | grep -qx "$line"

read -r mcpMedian mcpMean < <(measure "$program" | summary)
read -r echoMedian echoMean < <(measure "$work/echo-line" | summary)
echo "runs: $runs"
echo "lumbra-mcp to its initialize reply: median ${mcpMedian} us, mean ${mcpMean} us"
echo "echo-one-line C++ program:          median ${echoMedian} us, mean ${echoMean} us"
awk -v a="$mcpMedian" -v b="$echoMedian" 'BEGIN { printf "ratio of medians: %.2f (aim: at most 2)\n", a / b }'
