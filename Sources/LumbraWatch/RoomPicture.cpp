#include "RoomPicture.h"

#include <map>

#include "Resident/RoomCompanions.h"
#include "Scene/RoomLighting.h"

namespace vessamire::watch {

RoomSnapshot RoomPicture::snapshot(const AgentPanelModel& panel, const std::vector<LifecycleReport>& reports,
                                   const UnlockEngine& engine, const VessamireState& state,
                                   const Calendar& calendar, Time now) {
  const auto ids = state.unlockedPieceIDs();
  const RoomCompanions::PieceIDs unlocked(ids.begin(), ids.end());
  placements_ = RoomCompanions::place(panel.rows, unlocked, placements_, {}, RoomCompanions::limit);

  // Reports come oldest first: the last one of a session names its process.
  std::map<std::string, ProcessReference> processes;
  for (const LifecycleReport& report : reports) {
    if (report.process) processes.insert_or_assign(report.sessionID(), *report.process);
  }
  std::map<std::string, const AgentPanelModel::Row*> rows;
  for (const auto& row : panel.rows) rows.emplace(row.id, &row);

  std::vector<RoomSnapshot::Occupant> occupants;
  std::set<std::string> here;
  for (const CompanionPlacement& placement : placements_) {
    const auto row = rows.find(placement.id);
    if (row == rows.end()) continue;
    RoomSnapshot::Occupant occupant{placement, row->second->activity};
    if (const auto& subAgents = row->second->subAgents) occupant.workingSubAgents = subAgents->working;
    occupant.projectName = row->second->title;
    if (const auto process = processes.find(placement.id); process != processes.end()) {
      occupant.process = process->second;
    }
    occupants.push_back(std::move(occupant));
    here.insert(placement.id);
    visited_.insert(placement.id);
  }
  const RoomSnapshot::Visitors visitors{static_cast<int64_t>(here.size()),
                                        static_cast<int64_t>(visited_.size() - here.size())};
  return RoomSnapshot::build(engine.catalogue().grid, engine.room(state), RoomSnapshot::Resident::standard(),
                             occupants, {}, visitors, RoomLighting::at(now, calendar).phase, salt_, now);
}

}  // namespace vessamire::watch
