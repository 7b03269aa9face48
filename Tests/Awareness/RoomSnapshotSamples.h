// Small rooms for the room snapshot tests: occupants and items built the way
// the app builds them, and one whole snapshot whose written bytes are known.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Awareness/RoomSnapshot.h"
#include "Foundation/Time.h"

namespace vessamire::testing {

inline RoomItem roomItem(std::string id, std::string name, PieceCategory category, RoomPlacement placement) {
  Piece piece;
  piece.id = std::move(id);
  piece.name = std::move(name);
  piece.category = category;
  piece.placement = placement;
  return {piece, placement};
}

inline RoomSnapshot::Occupant occupant(std::string sessionID, AgentKind kind, AgentPanelStatus status,
                                       CompanionSpot spot, std::optional<Facing> facing = std::nullopt) {
  return RoomSnapshot::Occupant{
      .placement = CompanionPlacement(std::move(sessionID), status, AgentCompanion(kind, status), std::move(spot), facing),
      .activity = std::nullopt,
      .workingSubAgents = 0,
      .projectName = std::nullopt,
      .process = std::nullopt,
      .processIsAmbiguous = false};
}

// 2025-12-12T00:40:00.25Z, exactly representable in both time bases.
inline constexpr double sampleWrittenAtUnix = 1765500000.25;

// Two pieces (one hanging on the left wall, named with a slash), a working
// Claude Code guardian with everything set and an idle Codex guardian with
// every optional absent, no offstage process.
inline RoomSnapshot sampleSnapshot() {
  auto working = occupant("claude-code:abc", AgentKind::claudeCode, AgentPanelStatus::working, CompanionSpot::back(),
                          Facing::frontLeft);
  working.activity = ActivityKind::edit;
  working.workingSubAgents = 2;
  working.projectName = "vessamire";
  working.process = ProcessReference{42, 1765499000.5};
  auto idle = occupant("codex:xyz", AgentKind::codex, AgentPanelStatus::idle, CompanionSpot::onTile(3, 4));
  idle.activity = ActivityKind::shellCommand;
  idle.workingSubAgents = -3;
  idle.projectName = "";
  idle.processIsAmbiguous = true;
  return RoomSnapshot::build(
      {6, 6},
      {roomItem("poster", "Poster/Print", PieceCategory::decor, {0, 2, RoomPlacement::Layer::wall, Facing::backLeft}),
       roomItem("mat", "Mat", PieceCategory::furniture, {1, 2, RoomPlacement::Layer::floor, std::nullopt})},
      RoomSnapshot::Resident::standard(), {working, idle}, {}, {0, 1}, RoomLighting::Phase::sunset, "salt-a",
      TimeBase::fromUnixSeconds(sampleWrittenAtUnix));
}

// The bytes "room.json" holds for `sampleSnapshot()`.
inline const std::string sampleBytes =
    R"({"grid":{"columns":6,"rows":6},"guardians":[)"
    R"({"activity":"edit","agent":"claudeCode","facing":"front-left","handle":"4ce7167dcecbd9f6",)"
    R"("position":{"column":1.5,"row":1.5},"process":{"pid":42,"startedAt":1765499000.5},)"
    R"("processIsAmbiguous":false,"projectKey":"788911c36fec13df","spot":"back","status":"working",)"
    R"("tile":{"column":1,"row":1},"workingSubAgents":2},)"
    R"({"agent":"codex","handle":"d7e68d189f4f4746","position":{"column":3.5,"row":4.5},)"
    R"("processIsAmbiguous":true,"spot":"tile-3-4","status":"idle","tile":{"column":3,"row":4},)"
    R"("workingSubAgents":0}],)"
    R"("light":"sunset","offstage":[],"pieces":[)"
    R"({"category":"decor","facing":"front-right","id":"poster","layer":"wall","name":"Poster\/Print",)"
    R"("tile":{"column":0,"row":2}},)"
    R"({"category":"furniture","id":"mat","layer":"floor","name":"Mat","tile":{"column":1,"row":2}}],)"
    R"("resident":{"character":"frog","facing":"front-right","position":{"column":2.15,"row":2.75},)"
    R"("spot":"laptop","tile":{"column":2,"row":2}},)"
    R"("salt":"salt-a","schemaVersion":1,"visitors":{"earlier":1,"here":0},"writtenAt":1765500000.25})";

}  // namespace vessamire::testing
