// What the settings verbs (`hooks`, `mcp`) share: the agents as users type
// their names, the programs installed beside lumbra-watch, and a verb's
// refusal of a command line it does not know. (The home directory is
// platform::homeDirectory of the environment handed in, never the
// process's own.)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"
#include "Sessions/AgentKind.h"
#include "Verbs.h"

namespace vessamire::watch {

// "claude", "codex", "opencode", "cursor", "grok", "warp", "pi": exact and
// lower case, as a command line names them. Any other text: none.
std::optional<AgentKind> typedAgent(std::string_view name);
// The name a command line gives the agent ("claude" for Claude Code).
std::string_view typedName(AgentKind agent);

// The path `program` has in the folder of this process's executable (links
// resolved, as the kernel names it); none when that cannot be read.
std::optional<std::string> besideThisProgram(std::string_view program);

// Writes the verb's usage to the error stream, its leading indentation
// (which lines it up under the full usage's "Usage: ") replaced by
// "Usage: ", and returns ExitStatus::usage.
int refuseCommandLine(const Verb& verb, const VerbContext& context);

}  // namespace vessamire::watch
