#!/usr/bin/env bash
# Prepares the end-to-end client in a build folder: Node.js and npm (through
# the project's set-up when missing), then the pinned MCP SDK from the
# lockfile with `npm ci`, again only when the lockfile changed since.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
destination="$1"
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  bash "$here/../../scripts/install-deps.sh"
fi
mkdir -p "$destination"
# The tests' shards prepare side by side: one at a time, and a file a client
# may be reading is replaced whole, and only when it changed.
exec 9>"$destination/.prepare.lock"
flock 9
for file in package.json package-lock.json client.mjs; do
  if ! cmp -s "$here/$file" "$destination/$file"; then
    cp "$here/$file" "$destination/$file.new"
    mv -f "$destination/$file.new" "$destination/$file"
  fi
done
stamp="$destination/node_modules/.installed-lock.json"
if [ ! -f "$stamp" ] || ! cmp -s "$stamp" "$destination/package-lock.json"; then
  (cd "$destination" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$destination/package-lock.json" "$stamp"
fi
