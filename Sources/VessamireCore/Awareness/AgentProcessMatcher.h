// The app's half of caller identification: for every agent session the app
// shows, which running process is its agent, or that several could be. The
// app stores the answer with each guardian of the room snapshot, so that
// lumbra-mcp can later find its caller by pid and start time alone.
//
// Each agent process of the table stands for itself as a bare pane, and pane
// matching ties sessions to them (by reported ids, command lines and
// directories, never guessing between equals). A Cursor session that pane
// matching cannot tie, and that has not ended, is resolved through jump
// resolution instead: Cursor's agents run inside its application. Pure: the
// sessions and the process table are values.
//
//   for (const auto& [id, match] : AgentProcessMatcher::match(sessions, table)) occupant(id).process = match.process;
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Awareness/ProcessReference.h"
#include "Jump/RunningProcess.h"
#include "Sessions/AgentSession.h"

namespace vessamire::AgentProcessMatcher {

struct Match {
  // The session's agent process; none when several could be.
  std::optional<ProcessReference> process;
  bool isAmbiguous = false;

  bool operator==(const Match&) const = default;
};

// One entry per session, keyed by session id, that got a process or is
// ambiguous; a session without an entry has no known agent process.
[[nodiscard]] std::map<std::string, Match> match(const std::vector<AgentSession>& sessions, const ProcessTable& table);

}  // namespace vessamire::AgentProcessMatcher
