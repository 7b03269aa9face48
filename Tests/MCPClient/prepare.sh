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
cp "$here/package.json" "$here/package-lock.json" "$here/client.mjs" "$destination/"
stamp="$destination/node_modules/.installed-lock.json"
if [ ! -f "$stamp" ] || ! cmp -s "$stamp" "$destination/package-lock.json"; then
  (cd "$destination" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$destination/package-lock.json" "$stamp"
fi
