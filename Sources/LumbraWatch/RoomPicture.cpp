/*
 * Places the panel's agents in the room and builds a snapshot of it. Placements and visited ids
 * carry over from one call to the next, so successive pictures depend on using the same object.
 */
#include "RoomPicture.h"

#include <map>

#include "Resident/RoomCompanions.h"
#include "Scene/RoomLighting.h"

namespace vessamire::watch {

RoomSnapshot RoomPicture::snapshot(const AgentPanelModel& panel,
                                   const std::map<std::string, AgentProcessMatcher::Match>& ties,
                                   const UnlockEngine& engine, const VessamireState& state,
                                   const Calendar& calendar, Time now) {
  const auto ids = state.unlockedPieceIDs();
  const RoomCompanions::PieceIDs unlocked(ids.begin(), ids.end());
  placements_ = RoomCompanions::place(panel.rows, unlocked, placements_, {}, RoomCompanions::limit);

  // Points into panel.rows instead of copying; if two rows share an id, the first is kept.
  std::map<std::string, const AgentPanelModel::Row*> rows;
  for (const auto& row : panel.rows) rows.emplace(row.id, &row);

  std::vector<RoomSnapshot::Occupant> occupants;
  std::set<std::string> here;
  for (const CompanionPlacement& placement : placements_) {
    const auto row = rows.find(placement.id);
    // A placement without a row is left out of the picture and the visitor counts.
    if (row == rows.end()) continue;
    RoomSnapshot::Occupant occupant{placement, row->second->activity};
    if (const auto& subAgents = row->second->subAgents) occupant.workingSubAgents = subAgents->working;
    occupant.projectName = row->second->title;
    if (const auto tie = ties.find(placement.id); tie != ties.end()) {
      occupant.process = tie->second.process;
      occupant.processIsAmbiguous = tie->second.isAmbiguous;
    }
    occupants.push_back(std::move(occupant));
    here.insert(placement.id);
    visited_.insert(placement.id);
  }
  // Each id in here is also in visited_, so the difference cannot be negative: three present of
  // five seen gives 3 and 2.
  const RoomSnapshot::Visitors visitors{static_cast<int64_t>(here.size()),
                                        static_cast<int64_t>(visited_.size() - here.size())};
  return RoomSnapshot::build(engine.catalogue().grid, engine.room(state), RoomSnapshot::Resident::standard(),
                             occupants, {}, visitors, RoomLighting::at(now, calendar).phase, salt_, now);
}

}  // namespace vessamire::watch
