// The room as lumbra-watch publishes it for agents in "room.json": the
// game state's pieces, the keeper, a guardian for each of the first
// sessions of the panel (with the agent process it is tied to, or that
// several could be, as SessionProcesses knows it),
// the visitor counts and the light of the hour. It keeps the companions'
// spots from one snapshot to the next, so a guardian stays where it stood
// while its status holds, and one salt for the whole run.
//
//   RoomPicture picture(RoomSnapshot::makeSalt());
//   auto snapshot = picture.snapshot(panel, processes.ties(), engine, state, calendar, now);
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Agents/AgentPanelModel.h"
#include "Awareness/AgentProcessMatcher.h"
#include "Awareness/RoomSnapshot.h"
#include "Foundation/Calendar.h"
#include "Resident/CompanionPlacement.h"
#include "Unlocks/UnlockEngine.h"
#include "Unlocks/VessamireState.h"

namespace vessamire::watch {

class RoomPicture {
 public:
  explicit RoomPicture(std::string salt) : salt_(std::move(salt)) {}

  // `ties`: each session's agent process by session id (a session without
  // an entry has none known).
  [[nodiscard]] RoomSnapshot snapshot(const AgentPanelModel& panel,
                                      const std::map<std::string, AgentProcessMatcher::Match>& ties,
                                      const UnlockEngine& engine, const VessamireState& state,
                                      const Calendar& calendar, Time now);

 private:
  std::string salt_;
  std::vector<CompanionPlacement> placements_;
  std::set<std::string> visited_;  // every session that had a guardian this run
};

}  // namespace vessamire::watch
