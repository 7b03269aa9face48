// Where one agent's companion stands and which way it faces: the result of
// companion placement, which the caller keeps and hands back next time, and
// which the room snapshot publishes (the spot's id, tile and point, and the
// facing). A plain value, equal when all five fields are equal; it is
// identified by `id`, the agent's session id.
//
//   CompanionPlacement placement(agent, CompanionSpot::back());
//   draw(placement.companion.sprite(), placement.isMirrored());
#pragma once

#include <optional>
#include <string>

#include "Agents/AgentCompanion.h"
#include "Agents/AgentPanelStatus.h"
#include "Resident/CompanionAgent.h"
#include "Resident/CompanionSpot.h"
#include "Scene/Facing.h"

namespace vessamire {

struct CompanionPlacement {
  std::string id;
  AgentPanelStatus status = AgentPanelStatus::working;
  AgentCompanion companion;  // the agent's kind and the pose for its status
  CompanionSpot spot;
  std::optional<Facing> facing;

  CompanionPlacement(std::string id, AgentPanelStatus status, AgentCompanion companion, CompanionSpot spot,
                     std::optional<Facing> facing)
      : id(std::move(id)), status(status), companion(companion), spot(std::move(spot)), facing(facing) {}
  // The agent's id and status, its companion for that status, and `facing`.
  CompanionPlacement(const CompanionAgent& agent, CompanionSpot spot, std::optional<Facing> facing);
  // The same, facing the spot's own way.
  CompanionPlacement(const CompanionAgent& agent, CompanionSpot spot);

  // Whether the companion's sprite is drawn mirrored: when both the sprite
  // and the placement face some way and they point to different sides.
  // False when either has no facing.
  bool isMirrored() const;

  friend bool operator==(const CompanionPlacement&, const CompanionPlacement&) = default;
};

}  // namespace vessamire
