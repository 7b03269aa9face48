// The watch itself: lumbra-watch with no verb. It takes the data directory
// (one watcher each), runs the listening loop, reads the hooks' reports,
// folds every pass through HostPass, shows the sessions (a live table on a
// terminal, JSON lines otherwise), alerts, keeps the game state and the
// room for agents ("vessamire.json", "room.json", "room.sock"), and on
// SIGINT, SIGTERM or SIGHUP saves, removes what it made and restores the
// terminal. It sends nothing over the network.
#pragma once

#include "Foundation/Environment.h"

namespace vessamire::watch {

struct WatchOptions {
  bool json = false;   // JSON lines even on a terminal
  bool notify = true;  // the bell and desktop notifications
};

// Runs until a signal ends it; the exit status (1 when it cannot start).
int watchAgents(const WatchOptions& options, const Environment& environment);

}  // namespace vessamire::watch
