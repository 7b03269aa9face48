// The watch itself: lumbra-watch with no verb. It takes the data directory
// (one watcher each), runs the listening loop, reads the hooks' reports,
// folds every pass through HostPass, shows the sessions (a live table on a
// terminal, JSON lines otherwise), alerts, keeps the game state and the
// room for agents ("vessamire.json", "room.json", "room.sock"), and on
// SIGINT, SIGTERM or SIGHUP saves, removes what it made and restores the
// terminal. It sends nothing over the network.
#pragma once

#include <functional>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/Time.h"
#include "Sessions/AgentSession.h"

namespace vessamire::watch {

struct WatchOptions {
  bool json = false;   // JSON lines even on a terminal
  bool notify = true;  // the bell and desktop notifications
  // Runs beside the watch (the demo plays its recording from here): asked
  // after every iteration, on the watch's own thread (a thread it starts
  // inherits the watch's blocked signals), with the sessions and whether
  // a table shows them. True ends the watch as SIGTERM does.
  std::function<bool(const std::vector<AgentSession>& sessions, bool table, Time now)> beside;
};

// Runs until a signal ends it; the exit status (1 when it cannot start).
int watchAgents(const WatchOptions& options, const Environment& environment);

}  // namespace vessamire::watch
