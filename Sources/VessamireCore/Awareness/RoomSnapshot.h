// Everything the app tells coding agents about the keeper's room: the floor's
// size, every placed piece, the keeper, one guardian per agent session the
// room shows, the agent processes that run without a guardian ("offstage"),
// the visitor counts and the light of the hour. The app builds one at every
// heartbeat and writes it as "room.json" (RoomSnapshotFile.h); lumbra-mcp
// reads it back to describe the room and to find its caller among the
// guardians (RoomCaller.h).
//
// No session and no project is named in clear: a guardian's handle and its
// project key are salted keys (the first 8 bytes of SHA-256 over salt, NUL,
// kind, NUL, value, as 16 lowercase hex digits), and the salt travels in the
// snapshot. A reader that knows a session id or project name can compute its
// key and compare; nothing can be read back out of a key.
//
// Plain values, equal field by field. `build` is pure and total: it reads no
// clock, environment or file, and keeps every array in the order handed in.
//
//   const auto snapshot = RoomSnapshot::build(grid, items, RoomSnapshot::Resident::standard(), occupants,
//                                             offstage, {0, 0}, RoomLighting::Phase::day,
//                                             RoomSnapshot::makeSalt(), now);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/AgentPanelStatus.h"
#include "Awareness/ProcessReference.h"
#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Resident/CompanionPlacement.h"
#include "Resident/CompanionSpot.h"
#include "Scene/Facing.h"
#include "Scene/RoomGrid.h"
#include "Scene/RoomLighting.h"
#include "Sessions/AgentKind.h"
#include "Unlocks/Piece.h"
#include "Unlocks/RoomItem.h"

namespace vessamire {

// Raw values "floor", "standing", "wall": the words the snapshot writes (not
// the placement layer's numbers).
enum class RoomSnapshotLayer { floor, standing, wall };
template <>
struct EnumNames<RoomSnapshotLayer> {
  static constexpr std::array<std::string_view, 3> names = {"floor", "standing", "wall"};
};

// Raw values "waiting", "working", "idle", "ended".
enum class RoomSnapshotStatus { waiting, working, idle, ended };
template <>
struct EnumNames<RoomSnapshotStatus> {
  static constexpr std::array<std::string_view, 4> names = {"waiting", "working", "idle", "ended"};
};

struct RoomSnapshot {
  using Layer = RoomSnapshotLayer;
  using Status = RoomSnapshotStatus;
  using ProcessReference = vessamire::ProcessReference;

  // The only schema this code writes and reads.
  static constexpr int64_t currentSchemaVersion = 1;

  // A whole floor tile, counted from the back corner.
  struct Tile {
    int64_t column = 0;
    int64_t row = 0;

    // The tile under a spot: ⌊column⌋, ⌊row⌋ (saturating; NaN gives 0).
    static Tile under(const CompanionSpot& spot);

    friend bool operator==(const Tile&, const Tile&) = default;
    friend auto operator<=>(const Tile&, const Tile&) = default;
  };

  // A fractional position on the floor, in tile units, on the tiles' axes.
  struct Point {
    double column = 0;
    double row = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };

  struct Piece {
    std::string id;    // catalogue identifier
    std::string name;  // display name
    PieceCategory category = PieceCategory::furniture;
    Tile tile;  // where it stands or hangs now
    Layer layer = Layer::standing;
    std::optional<Facing> facing;

    // The piece's reference point on the floor: a wall piece in column 0
    // hangs on the left back wall, (0, row + 0.5); one in any other column
    // on the right back wall, (column + 0.5, 0); any other piece stands at
    // its tile's centre, (column + 0.5, row + 0.5).
    Point point() const;

    friend bool operator==(const Piece&, const Piece&) = default;
  };

  // The keeper.
  struct Resident {
    std::string character;  // "frog", "robot", "black cat", "white cat" or "small cat"
    std::string spot;       // the companion spot's identifier
    Tile tile;              // the tile under that spot
    Point position;         // the spot's fractional position
    std::optional<Facing> facing;

    // The keeper with this character word on `spot`, facing the spot's way.
    static Resident on(std::string character, const CompanionSpot& spot);
    // The frog on the laptop spot.
    static const Resident& standard();

    friend bool operator==(const Resident&, const Resident&) = default;
  };

  // One agent session shown in the room.
  struct Guardian {
    std::string handle;  // salted key of kind "session" of the session id
    AgentKind agent = AgentKind::claudeCode;
    Status status = Status::idle;
    std::optional<ActivityKind> activity;  // only while working
    std::string spot;
    Tile tile;
    Point position;
    std::optional<Facing> facing;  // the guardian's own, not the spot's
    int64_t workingSubAgents = 0;  // never negative
    std::optional<std::string> projectKey;  // salted key of kind "project"
    std::optional<ProcessReference> process;
    bool processIsAmbiguous = false;

    friend bool operator==(const Guardian&, const Guardian&) = default;
  };

  struct Visitors {
    int64_t here = 0;     // in the room now
    int64_t earlier = 0;  // came by earlier
    friend bool operator==(const Visitors&, const Visitors&) = default;
  };

  // The builder's input for one guardian (never written to a file).
  struct Occupant {
    CompanionPlacement placement;  // session id, status, companion, spot and facing
    std::optional<ActivityKind> activity;
    int64_t workingSubAgents = 0;
    std::optional<std::string> projectName;
    std::optional<ProcessReference> process;
    bool processIsAmbiguous = false;

    friend bool operator==(const Occupant&, const Occupant&) = default;
  };

  int64_t schemaVersion = currentSchemaVersion;
  Time writtenAt = 0;  // stored as seconds since 1970 in the file
  std::string salt;
  RoomGrid grid;
  std::vector<Piece> pieces;
  Resident resident;
  std::vector<Guardian> guardians;
  std::vector<ProcessReference> offstage;
  Visitors visitors;
  std::string light;  // "day", "sunset" or "night"

  friend bool operator==(const RoomSnapshot&, const RoomSnapshot&) = default;

  // The snapshot of the room as the app holds it at `now`. Pieces take their
  // current tile and layer; a wall piece faces front-right in column 0 and
  // front-left elsewhere, whatever its placement says; other pieces keep
  // their placement's facing. Guardians get the session's salted handle, an
  // activity only while working, a sub-agent count raised to 0 when
  // negative, and a project key only for a project name that is not empty.
  [[nodiscard]] static RoomSnapshot build(const RoomGrid& grid, const std::vector<RoomItem>& items,
                                          const Resident& resident, const std::vector<Occupant>& occupants,
                                          const std::vector<ProcessReference>& offstage, const Visitors& visitors,
                                          RoomLighting::Phase light, const std::string& salt, Time now);

  // The salted key of kind "project" of a project name (16 lowercase hex
  // digits); the only way readers should compute project keys.
  [[nodiscard]] static std::string projectKey(std::string_view projectName, std::string_view salt);
  // The salted key of kind "session" of a session id: a guardian's handle.
  [[nodiscard]] static std::string sessionHandle(std::string_view sessionID, std::string_view salt);
  // A new salt: a random UUID in its 36-character lowercase form.
  [[nodiscard]] static std::string makeSalt();
  // The character word for an agent: Claude Code "frog", Codex "robot",
  // OpenCode "black cat", Cursor "white cat", the others "small cat".
  [[nodiscard]] static std::string_view characterName(AgentKind agent);

  // The snapshot's layer of a placement layer: object is standing.
  static Layer layerOf(RoomPlacement::Layer layer);
  // The panel status of the same name.
  static Status statusOf(AgentPanelStatus status);
};

// JSON: every field under its own name; optionals left out when absent and
// read as absent when missing or null; every other key required, so a
// missing or mistyped one fails the whole read. `writtenAt` is seconds since
// 1970; `startedAt` of a process reference is a plain number of the same.
template <>
struct JsonCoding<RoomSnapshot> {
  static Json encode(const RoomSnapshot& value);
  static RoomSnapshot decode(const Json& value);
};

// A tile as {"column", "row"} and the visitor counts as {"here", "earlier"};
// the room view writes its tiles and visitors with these same objects.
template <>
struct JsonCoding<RoomSnapshot::Tile> {
  static Json encode(const RoomSnapshot::Tile& value);
  static RoomSnapshot::Tile decode(const Json& value);
};

template <>
struct JsonCoding<RoomSnapshot::Visitors> {
  static Json encode(const RoomSnapshot::Visitors& value);
  static RoomSnapshot::Visitors decode(const Json& value);
};

}  // namespace vessamire
