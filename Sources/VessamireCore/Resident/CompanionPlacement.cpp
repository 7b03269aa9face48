/*
 * Fills a placement from an agent and a spot, and tells from the sprite's and the placement's
 * facings whether to flip the art.
 */
#include "Resident/CompanionPlacement.h"

namespace vessamire {

CompanionPlacement::CompanionPlacement(const CompanionAgent& agent, CompanionSpot spot, std::optional<Facing> facing)
    : CompanionPlacement(agent.id, agent.status, AgentCompanion(agent.kind, agent.status), std::move(spot), facing) {}

CompanionPlacement::CompanionPlacement(const CompanionAgent& agent, CompanionSpot spot)
    : CompanionPlacement(agent, spot, spot.facing) {}

bool CompanionPlacement::isMirrored() const {
  const std::optional<Facing> drawn = companion.orientation().facingValue();
  if (!drawn || !facing) return false;
  // Compares sides only, so two different facings on the same side need no flip.
  return facing::pointsLeft(*drawn) != facing::pointsLeft(*facing);
}

}  // namespace vessamire
