// The two working modes of lumbra-hook, one file each; HookCommand.cpp
// chooses between them. Both return the exit status, which is always 0.
#pragma once

#include "Sessions/AgentKind.h"

namespace vessamire::hook {

// Stores the lifecycle report of the hook input on standard input.
int reportLifecycle(AgentKind agent);

// Relays the Claude Code permission request on standard input to the app
// and prints its decision line.
int relayPermissionRequest();

}  // namespace vessamire::hook
