// Which agents get a companion in the room, on which spot each one stands
// and which way it faces. Waiting companions come forward, working ones
// gather at the laptop, idle ones drift to the back and ended ones go to
// bed; agents of one project huddle, agents of busy projects keep apart,
// and the keeper's spot and reserved spot ids are never handed out.
//
// Pure functions of their arguments: continuity comes only from `keeping`,
// the placements returned last time. A companion keeps its spot while its
// agent's status holds and the spot is still offered.
//
//   auto placements = RoomCompanions::place(RoomCompanions::agents(panel), floor, previous,
//                                           keeperSpot, {}, RoomCompanions::limit);
//
// Every choice among equals is deterministic (list order, then row, column).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Agents/AgentPanelModel.h"
#include "Resident/CompanionAgent.h"
#include "Resident/CompanionFloor.h"
#include "Resident/CompanionPlacement.h"
#include "Resident/CompanionSpot.h"

namespace vessamire {

struct RoomCompanions {
  using Agent = CompanionAgent;
  using Spot = CompanionSpot;
  using Floor = CompanionFloor;
  using Placement = CompanionPlacement;
  using PieceIDs = CompanionSpot::PieceIDs;
  using SpotIDs = std::set<std::string, std::less<>>;

  // The standard number of companions in the room.
  static constexpr int64_t limit = 4;

  // The agent of a panel row: its id, kind and status; its title as the
  // project (so it always has one); its activity kind at its last activity
  // time, if any; its working sub-agents, if any.
  static Agent agent(const AgentPanelModel::Row& row);
  // One agent per row, in row order.
  static std::vector<Agent> agents(const AgentPanelModel& panel);

  // The spots offered to a companion of `status`, most preferred first: the
  // status's named spots the floor allows (the laptop spot becomes the
  // floor's desk), "corner", then single-tile spots and perches
  // (`Floor::others`); spots a piece in front would hide move last. Never
  // empty: "corner" is always offered.
  [[nodiscard]] static std::vector<Spot> spots(AgentPanelStatus status, const Floor& floor);
  // The same on `Floor::standard(unlocked)`.
  [[nodiscard]] static std::vector<Spot> spots(AgentPanelStatus status, const PieceIDs& unlocked);

  // How many of `placements` (in back-to-front drawing order) a companion on
  // `spot` is drawn after: the index of the first non-floor placement whose
  // column + row + 1 exceeds the spot's depth, or the list's length.
  static size_t piecesBehind(const Spot& spot, const std::vector<RoomPlacement>& placements);

  // The placements of at most max(`most`, 0) agents, most urgent status
  // first. `resident` is where the keeper stands: neither its spot id nor its
  // tile is handed out; neither is any id in `reserved`. An agent listed
  // twice counts once (its first entry); one for which no spot is left is
  // left out. Never two placements on one spot id.
  [[nodiscard]] static std::vector<Placement> place(const std::vector<Agent>& agents, const Floor& floor,
                                                    const std::vector<Placement>& keeping, const std::optional<Spot>& resident,
                                                    const SpotIDs& reserved, int64_t most = limit);
  // The same on `Floor::standard(unlocked)`, with no keeper.
  [[nodiscard]] static std::vector<Placement> place(const std::vector<Agent>& agents, const PieceIDs& unlocked,
                                                    const std::vector<Placement>& keeping, const SpotIDs& reserved,
                                                    int64_t most = limit);
  // The same for panel rows, each made an agent with `agent(row)`.
  [[nodiscard]] static std::vector<Placement> place(const std::vector<AgentPanelModel::Row>& rows, const PieceIDs& unlocked,
                                                    const std::vector<Placement>& keeping, const SpotIDs& reserved,
                                                    int64_t most = limit);

  // The candidate nearest the placed mates, avoiding hidden spots first,
  // then perches, then spots nearer a stranger than a mate; ties go to the
  // nearer mate, then to the earlier candidate. None for no candidates.
  [[nodiscard]] static std::optional<Spot> huddleSpot(const std::vector<Spot>& among, const std::vector<Spot>& mates,
                                                      const std::vector<Spot>& strangers, const Floor& floor);
  // The way a companion on `spot` faces: towards the nearest of `toward`
  // (front-right when it lies to the right on screen, front-left to the
  // left); the spot's own facing when `toward` is empty, when the nearest
  // lies nearly straight ahead or behind, and always at the "laptop" spot.
  static std::optional<Facing> facing(const Spot& spot, const std::vector<Spot>& toward);
};

}  // namespace vessamire
