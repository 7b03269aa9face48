// `lumbra-watch mcp status|connect|disconnect <agent>`: the MCP section of
// the app's Settings as a command. For Claude Code and Codex it asks,
// registers or removes lumbra-mcp (the one beside this program) as the
// server "lumbra" through the agents' own `mcp` commands, and reports what
// the agent then says; for OpenCode, Cursor and pi, which it cannot
// change, it prints what the Settings page shows them (the snippet to add
// by hand, or why there is none), and refuses to connect or disconnect.
#pragma once

#include "Verbs.h"

namespace vessamire::watch {

const Verb& mcpVerb();

}  // namespace vessamire::watch
