// Rooms for the room view tests, built field by field so that positions,
// tiles and keys can be anything "room.json" might hold.
#pragma once

#include <string>

#include "Awareness/RoomSnapshot.h"
#include "Foundation/Saturating.h"

namespace vessamire::testing {

// An idle Claude Code guardian on the "spot" spot at `position`, on the tile
// under it.
inline RoomSnapshot::Guardian guardianAt(std::string handle, RoomSnapshot::Point position) {
  RoomSnapshot::Guardian guardian;
  guardian.handle = std::move(handle);
  guardian.agent = AgentKind::claudeCode;
  guardian.status = RoomSnapshot::Status::idle;
  guardian.spot = "spot";
  guardian.position = position;
  guardian.tile = {saturating::floorToInt64(position.column), saturating::floorToInt64(position.row)};
  return guardian;
}

// A furniture piece named as its id.
inline RoomSnapshot::Piece pieceAt(std::string id, RoomSnapshot::Tile tile, RoomSnapshot::Layer layer,
                                   std::optional<Facing> facing = std::nullopt) {
  RoomSnapshot::Piece piece;
  piece.name = id;
  piece.id = std::move(id);
  piece.category = PieceCategory::furniture;
  piece.tile = tile;
  piece.layer = layer;
  piece.facing = facing;
  return piece;
}

// A 5 by 5 room at night, seen best from guardian "mine" (Claude Code,
// working on an edit at the desk spot on tile (1, 2), project "garden").
// Around it: a desk behind, a rug under it, a poster on the left wall; a
// lamp and a clock farther off. The other guardians, in this order: Codex
// waiting (project "shed"), Pi ended (no project) at the same picture
// distance, and Cursor idle within 0.2 of "mine" (project "garden").
inline RoomSnapshot gardenRoom() {
  RoomSnapshot snapshot;
  snapshot.salt = "salt-g";
  snapshot.grid = {5, 5};
  snapshot.light = "night";
  snapshot.visitors = {1, 2};
  snapshot.resident = {"frog", "laptop", {2, 2}, {2.15, 2.75}, Facing::frontRight};

  auto desk = pieceAt("desk", {1, 1}, RoomSnapshot::Layer::standing, Facing::frontLeft);
  desk.name = "Desk";
  auto rug = pieceAt("rug", {1, 2}, RoomSnapshot::Layer::floor);
  rug.name = "Rug";
  rug.category = PieceCategory::decor;
  auto poster = pieceAt("poster", {0, 2}, RoomSnapshot::Layer::wall, Facing::frontRight);
  poster.name = "Poster";
  poster.category = PieceCategory::decor;
  auto lamp = pieceAt("lamp", {4, 4}, RoomSnapshot::Layer::standing);
  lamp.name = "Lamp";
  auto clock = pieceAt("clock", {3, 0}, RoomSnapshot::Layer::wall, Facing::frontLeft);
  clock.name = "Clock";
  snapshot.pieces = {desk, rug, poster, lamp, clock};

  auto codex = guardianAt("codex", {3.5, 3.5});
  codex.agent = AgentKind::codex;
  codex.status = RoomSnapshot::Status::waiting;
  codex.activity = ActivityKind::edit;
  codex.spot = "front";
  codex.projectKey = RoomSnapshot::projectKey("shed", snapshot.salt);

  auto mine = guardianAt("mine", {1.5, 2.5});
  mine.status = RoomSnapshot::Status::working;
  mine.activity = ActivityKind::edit;
  mine.spot = "desk";
  mine.facing = Facing::frontLeft;
  mine.workingSubAgents = 2;
  mine.projectKey = RoomSnapshot::projectKey("garden", snapshot.salt);

  auto pi = guardianAt("pi", {0.5, 0.5});
  pi.agent = AgentKind::pi;
  pi.status = RoomSnapshot::Status::ended;
  pi.spot = "nook";
  pi.workingSubAgents = 3;

  auto close = guardianAt("close", {1.6, 2.55});
  close.agent = AgentKind::cursor;
  close.spot = "beside";
  close.projectKey = mine.projectKey;

  snapshot.guardians = {codex, mine, pi, close};
  return snapshot;
}

}  // namespace vessamire::testing
