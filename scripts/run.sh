#!/usr/bin/env bash
# Builds the programs (optimised). With arguments, runs lumbra-hook with them
# (its standard input is this script's). Without, shows lumbra-hook at work on
# a sample Claude Code hook input, in a temporary data directory. Build output
# goes to standard error, so standard output is the program's alone.
set -euo pipefail
shopt -s nullglob
exec 3>&1 1>&2
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESSAMIRE_TESTS=OFF -DVESSAMIRE_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
exec 1>&3 3>&-
hook=build/release/lumbra-hook

if [ $# -gt 0 ]; then
  exec "$hook" "$@"
fi

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export VESSAMIRE_DATA_DIR="$data"

echo "== lumbra-hook --help"
"$hook" --help 2>&1 || true

sample='{"session_id":"3f2a9c1e-demo","transcript_path":"/tmp/demo.jsonl","cwd":"'"$PWD"'","hook_event_name":"SessionStart","source":"startup"}'
echo
echo "== a SessionStart hook input, as Claude Code sends it:"
echo "$sample"
echo "== piped to: VESSAMIRE_DATA_DIR=$data $hook --report claude"
status=0
printf '%s' "$sample" | "$hook" --report claude || status=$?
echo "exit status $status; the report file it wrote:"
for report in "$data"/lifecycle/*.json; do
  echo "$report"
  cat "$report"
  echo
done

echo
echo "== a permission request with no Lumbra app running: nothing is printed, exit status 0"
status=0
printf '%s' '{"hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"ls"}}' | "$hook" || status=$?
echo "exit status $status"
