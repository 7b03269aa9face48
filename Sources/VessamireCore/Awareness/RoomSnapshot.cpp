/*
 * Gathers the room's grid, furniture, keeper and agent sessions into one plain snapshot value.
 * Each item becomes a piece whose facing depends on its layer, and each occupant becomes a
 * guardian whose session id and project name are replaced by salted keys; the other parts are
 * copied as handed in, the light as its word. The same salt goes into those keys and into the
 * snapshot, which is what lets a reader recompute and match them.
 */
#include "Awareness/RoomSnapshot.h"

#include <algorithm>

#include "Foundation/Digest.h"
#include "Foundation/Saturating.h"
#include "Platform/UUID.h"

namespace vessamire {

namespace {

// How many leading digest bytes make a key: 16 hex digits tell the few
// sessions of one room apart without giving away more of the digest.
constexpr size_t keyBytes = 8;

// The NUL bytes keep the parts apart: without them kind "ab" with value "c" would hash the same
// text as "a" with "bc". The kind gives a session and a project of the same name different keys.
// Changing the order or the separators changes the keys, so whoever compares keys must build them
// the same way.
std::string saltedKey(std::string_view kind, std::string_view value, std::string_view salt) {
  std::string text;
  text.reserve(salt.size() + kind.size() + value.size() + 2);
  text.append(salt);
  text.push_back('\0');
  text.append(kind);
  text.push_back('\0');
  text.append(value);
  const auto digest = digest::sha256(text);
  return digest::lowercaseHex(digest.data(), keyBytes);
}

RoomSnapshot::Point positionOf(const CompanionSpot& spot) { return {spot.column, spot.row}; }

RoomSnapshot::Piece pieceOf(const RoomItem& item) {
  const RoomPlacement& placement = item.placement;
  RoomSnapshot::Piece piece;
  piece.id = item.piece.id;
  piece.name = item.piece.name;
  piece.category = item.piece.category;
  piece.tile = {placement.column, placement.row};
  piece.layer = RoomSnapshot::layerOf(placement.layer);
  // A wall piece faces the way its wall does: the left back wall looks
  // front-right, the right back wall front-left.
  if (placement.layer == RoomPlacement::Layer::wall) {
    piece.facing = placement.column == 0 ? Facing::frontRight : Facing::frontLeft;
  } else {
    piece.facing = placement.facing;
  }
  return piece;
}

RoomSnapshot::Guardian guardianOf(const RoomSnapshot::Occupant& occupant, const std::string& salt) {
  const CompanionPlacement& placement = occupant.placement;
  RoomSnapshot::Guardian guardian;
  guardian.handle = RoomSnapshot::sessionHandle(placement.id, salt);
  guardian.agent = placement.companion.kind;
  guardian.status = RoomSnapshot::statusOf(placement.status);
  // Needs the status set just above: an activity still held by an occupant that is waiting, idle
  // or ended is dropped.
  if (guardian.status == RoomSnapshot::Status::working) guardian.activity = occupant.activity;
  guardian.spot = placement.spot.id;
  guardian.tile = RoomSnapshot::Tile::under(placement.spot);
  guardian.position = positionOf(placement.spot);
  guardian.facing = placement.facing;
  guardian.workingSubAgents = std::max<int64_t>(occupant.workingSubAgents, 0);
  // An empty name would still hash to a well-formed key, and sessions without a name would then
  // look as if they shared a project.
  if (occupant.projectName && !occupant.projectName->empty()) {
    guardian.projectKey = RoomSnapshot::projectKey(*occupant.projectName, salt);
  }
  guardian.process = occupant.process;
  guardian.processIsAmbiguous = occupant.processIsAmbiguous;
  return guardian;
}

}  // namespace

RoomSnapshot::Tile RoomSnapshot::Tile::under(const CompanionSpot& spot) {
  // Rounds down rather than towards zero, so column -0.5 lies in tile -1, while 2.7 lies in tile
  // 2.
  return {saturating::floorToInt64(spot.column), saturating::floorToInt64(spot.row)};
}

RoomSnapshot::Point RoomSnapshot::Piece::point() const {
  const auto column = static_cast<double>(tile.column);
  const auto row = static_cast<double>(tile.row);
  if (layer == Layer::wall) {
    // Column 0 is tested first, so a wall piece at column 0, row 0 hangs on the left wall, at (0,
    // 0.5). pieceOf makes the same test for the facing, and the two must agree.
    if (tile.column == 0) return {0, row + 0.5};
    return {column + 0.5, 0};
  }
  return {column + 0.5, row + 0.5};
}

RoomSnapshot::Resident RoomSnapshot::Resident::on(std::string character, const CompanionSpot& spot) {
  return {std::move(character), spot.id, Tile::under(spot), positionOf(spot), spot.facing};
}

const RoomSnapshot::Resident& RoomSnapshot::Resident::standard() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // returned reference.
  static const Resident resident = on("frog", CompanionSpot::laptop());
  return resident;
}

RoomSnapshot RoomSnapshot::build(const RoomGrid& grid, const std::vector<RoomItem>& items, const Resident& resident,
                                 const std::vector<Occupant>& occupants, const std::vector<ProcessReference>& offstage,
                                 const Visitors& visitors, RoomLighting::Phase light, const std::string& salt,
                                 Time now) {
  RoomSnapshot snapshot;
  snapshot.schemaVersion = currentSchemaVersion;
  snapshot.writtenAt = now;
  snapshot.salt = salt;
  snapshot.grid = grid;
  snapshot.pieces.reserve(items.size());
  for (const RoomItem& item : items) snapshot.pieces.push_back(pieceOf(item));
  snapshot.resident = resident;
  snapshot.guardians.reserve(occupants.size());
  for (const Occupant& occupant : occupants) snapshot.guardians.push_back(guardianOf(occupant, salt));
  snapshot.offstage = offstage;
  snapshot.visitors = visitors;
  snapshot.light = std::string(rawValue(light));
  return snapshot;
}

std::string RoomSnapshot::projectKey(std::string_view projectName, std::string_view salt) {
  return saltedKey("project", projectName, salt);
}

std::string RoomSnapshot::sessionHandle(std::string_view sessionID, std::string_view salt) {
  return saltedKey("session", sessionID, salt);
}

// Keys made with different salts do not match, so a new salt cuts handles and project keys off
// from those made before.
std::string RoomSnapshot::makeSalt() { return UUID::random().lowercasedText(); }

std::string_view RoomSnapshot::characterName(AgentKind agent) {
  switch (agent) {
    case AgentKind::claudeCode: return "frog";
    case AgentKind::codex: return "robot";
    case AgentKind::openCode: return "black cat";
    case AgentKind::cursor: return "white cat";
    case AgentKind::grokBot:
    case AgentKind::warp:
    case AgentKind::pi: return "small cat";
  }
  // Reached only by a value that has no case above; with no default label, compilers can warn when
  // a new agent is not listed.
  return "small cat";
}

RoomSnapshot::Layer RoomSnapshot::layerOf(RoomPlacement::Layer layer) {
  switch (layer) {
    case RoomPlacement::Layer::floor: return Layer::floor;
    case RoomPlacement::Layer::object: return Layer::standing;
    case RoomPlacement::Layer::wall: return Layer::wall;
  }
  return Layer::standing;
}

RoomSnapshot::Status RoomSnapshot::statusOf(AgentPanelStatus status) {
  switch (status) {
    case AgentPanelStatus::waiting: return Status::waiting;
    case AgentPanelStatus::working: return Status::working;
    case AgentPanelStatus::idle: return Status::idle;
    case AgentPanelStatus::ended: return Status::ended;
  }
  return Status::idle;
}

}  // namespace vessamire
