// The watch itself: lumbra-watch with no verb. It takes the data directory
// (one watcher each), runs the listening loop, reads the hooks' reports,
// folds every pass through HostPass, shows the sessions (a live table on a
// terminal, JSON lines otherwise), alerts, keeps the game state and the
// room for agents ("vessamire.json", "room.json", "room.sock"), and on
// SIGINT, SIGTERM or SIGHUP saves, removes what it made and restores the
// terminal. It sends nothing over the network.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/Time.h"
#include "Sessions/AgentSession.h"

namespace vessamire::watch {

struct WatchOptions {
  bool json = false;   // JSON lines even on a terminal
  bool notify = true;  // the bell and desktop notifications
  // lumbra-watch as the user types it (SelfCommand), in the commands the
  // screens show.
  std::string self = "lumbra-watch";
  // Runs beside the watch (the demo plays its recording from here): asked
  // after every iteration, on the watch's own thread (a thread it starts
  // inherits the watch's blocked signals), with the sessions and whether
  // a table shows them. True ends the watch as SIGTERM does.
  std::function<bool(const std::vector<AgentSession>& sessions, bool table, Time now)> beside;
  // Sentences the table shows on every screen above its key help, asked
  // before each frame with the sessions shown (the demo says what it plays
  // and, once it is over, what to do next). A watch with a caption does not
  // say where it looks: those are its stand-in's places, not the user's.
  std::function<std::vector<std::string>(const std::vector<AgentSession>& sessions, Time now)> caption;
  // What the table's keys would do to a session that cannot be done here
  // (the demo's session runs in no terminal): the sentence said instead,
  // once; none lets the key go ahead.
  enum class SessionKey { goTo, answer };
  std::function<std::optional<std::string>(SessionKey key)> declines;
  // The sessions' lines are played from a recording, not written by an
  // agent's process: a session without one has not lost its run.
  bool playsItsAgent = false;
};

// Runs until a signal ends it; the exit status (1 when it cannot start).
int watchAgents(const WatchOptions& options, const Environment& environment);

}  // namespace vessamire::watch
