// Reads a placed piece from arbitrary bytes, as the game state file holds
// it, stands it in the standard room with every other piece at home, and
// finds spots and places for companions there. Nothing may crash or
// overflow, whatever column and row the file held: spots follow pieces by
// their offset from home, and tiles are taken under far-off points.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PlacedPieceInput.h"
#include "Resident/RoomCompanions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  const auto placed = fuzz::placedPiece(data, size);
  if (!placed) return 0;

  const CompanionFloor floor = fuzz::floorWith(*placed);

  (void)floor.desk();
  (void)floor.spot(CompanionSpot::bedside(), placed->pieceID);
  for (AgentPanelStatus status : agentPanelStatus::allCases) (void)RoomCompanions::spots(status, floor);
  const std::vector<CompanionAgent> agents = {
      {"a", AgentKind::codex, AgentPanelStatus::working, "p", std::nullopt, {}},
      {"b", AgentKind::pi, AgentPanelStatus::ended, "p", std::nullopt, {}},
      {"c", AgentKind::warp, AgentPanelStatus::idle, std::nullopt, std::nullopt, {}},
  };
  const auto placementsOfAgents = RoomCompanions::place(agents, floor, {}, std::nullopt, {});
  (void)RoomCompanions::place(agents, floor, placementsOfAgents, CompanionSpot::back(), {"nook"});
  return 0;
}
