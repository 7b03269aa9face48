// Stand-ins for the agents' own command-line programs (`claude`, `codex`),
// which tests cannot run: shell scripts that record each call's arguments
// in "calls" beside themselves (one "[argument]" each, a line per call),
// Claude Code's also the PATH it ran with in "path", and
// keep the "lumbra" registration in a file "registered" there, answering
// `mcp get`, `mcp add` and `mcp remove` as the real programs do.
//
//   writeScript(directory, "bin/claude", fakeClaude);
#pragma once

namespace vessamire::testing {

// Claude Code answers `mcp get` in text, with a "Command:" line.
inline constexpr const char* fakeClaude = R"sh(dir=$(dirname "$0")
for argument in "$@"; do printf '[%s]' "$argument" >> "$dir/calls"; done
echo >> "$dir/calls"
printf '%s' "$PATH" > "$dir/path"
case "$2" in
  get)
    if [ -f "$dir/registered" ]; then
      printf 'lumbra:\n  Scope: User config\n  Type: stdio\n  Command: %s\n  Args:\n' "$(cat "$dir/registered")"
    else
      echo 'No MCP server named lumbra found.' >&2; exit 1
    fi ;;
  add) shift 6; printf '%s' "$1" > "$dir/registered" ;;
  remove)
    if [ -f "$dir/registered" ]; then rm "$dir/registered"; echo 'Removed MCP server lumbra'
    else echo 'No MCP server named lumbra found.' >&2; exit 1; fi ;;
esac
)sh";

// Codex answers `mcp get --json` in JSON and cannot remove what it lacks.
inline constexpr const char* fakeCodex = R"sh(dir=$(dirname "$0")
for argument in "$@"; do printf '[%s]' "$argument" >> "$dir/calls"; done
echo >> "$dir/calls"
case "$2" in
  get)
    if [ -f "$dir/registered" ]; then
      printf '{"name":"lumbra","enabled":true,"transport":{"type":"stdio","command":"%s","args":[]}}\n' "$(cat "$dir/registered")"
    else
      echo "Error: No MCP server named 'lumbra' found." >&2; exit 1
    fi ;;
  add) shift 4; printf '%s' "$1" > "$dir/registered"; echo "Added global MCP server 'lumbra'." ;;
  remove) rm -f "$dir/registered" ;;
esac
)sh";

}  // namespace vessamire::testing
