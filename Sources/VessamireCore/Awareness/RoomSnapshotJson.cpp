// The JSON form of the room snapshot, as "room.json" holds it. Keys are the
// field names; the writer sorts them. Tiles and visitors are declared in
// RoomSnapshot.h for the room view; the other nested records are coded here
// only: nothing else reads or writes them on their own.
#include "Awareness/RoomSnapshot.h"

#include "Foundation/JsonCoding.h"

namespace vessamire {

// Turns a room snapshot into a JSON object and back, one pair of functions per record. The
// snapshot's own coder is the way in: its calls for the pieces, the resident, the guardians and
// the visitors lead to the coders of those records, which in turn use the ones for tiles and
// points. The coders share no state. The two halves of a pair agree only through key strings typed
// in both, so a field that is added or renamed has to change in both.
Json JsonCoding<RoomSnapshot::Tile>::encode(const RoomSnapshot::Tile& value) {
  Json object = Json::object();
  json::put(object, "column", value.column);
  json::put(object, "row", value.row);
  return object;
}

RoomSnapshot::Tile JsonCoding<RoomSnapshot::Tile>::decode(const Json& value) {
  // The values fill the tile by position, so the column must come first. Both are int64_t:
  // swapped, they would still compile and turn column 3, row 5 into column 5, row 3.
  return {json::required<int64_t>(value, "column"), json::required<int64_t>(value, "row")};
}

// Has the same two keys as a tile, but fractional values; only the key it is stored under tells
// the two apart. It must stay above the resident and guardian coders, since C++ wants a
// specialization declared before the first use that would instantiate it.
template <>
struct JsonCoding<RoomSnapshot::Point> {
  static Json encode(const RoomSnapshot::Point& value) {
    Json object = Json::object();
    json::put(object, "column", value.column);
    json::put(object, "row", value.row);
    return object;
  }
  static RoomSnapshot::Point decode(const Json& value) {
    // Read as double so that a place between tiles, such as column 2.5, keeps its fraction.
    return {json::required<double>(value, "column"), json::required<double>(value, "row")};
  }
};

template <>
struct JsonCoding<RoomSnapshot::Piece> {
  static Json encode(const RoomSnapshot::Piece& value) {
    Json object = Json::object();
    json::put(object, "id", value.id);
    json::put(object, "name", value.name);
    json::put(object, "category", value.category);
    json::put(object, "tile", value.tile);
    json::put(object, "layer", value.layer);
    json::put(object, "facing", value.facing);
    return object;
  }
  static RoomSnapshot::Piece decode(const Json& value) {
    RoomSnapshot::Piece piece;
    piece.id = json::required<std::string>(value, "id");
    piece.name = json::required<std::string>(value, "name");
    piece.category = json::required<PieceCategory>(value, "category");
    piece.tile = json::required<RoomSnapshot::Tile>(value, "tile");
    piece.layer = json::required<RoomSnapshot::Layer>(value, "layer");
    // Optional, so a piece without a facing still decodes; the room view then leaves its facing
    // word out as well.
    piece.facing = json::optional<Facing>(value, "facing");
    return piece;
  }
};

// Tile and position are both stored because the room view needs both: it counts tiles away from
// the tile and takes the direction from the position.
template <>
struct JsonCoding<RoomSnapshot::Resident> {
  static Json encode(const RoomSnapshot::Resident& value) {
    Json object = Json::object();
    json::put(object, "character", value.character);
    json::put(object, "spot", value.spot);
    json::put(object, "tile", value.tile);
    json::put(object, "position", value.position);
    json::put(object, "facing", value.facing);
    return object;
  }
  static RoomSnapshot::Resident decode(const Json& value) {
    RoomSnapshot::Resident resident;
    resident.character = json::required<std::string>(value, "character");
    resident.spot = json::required<std::string>(value, "spot");
    resident.tile = json::required<RoomSnapshot::Tile>(value, "tile");
    resident.position = json::required<RoomSnapshot::Point>(value, "position");
    resident.facing = json::optional<Facing>(value, "facing");
    return resident;
  }
};

template <>
struct JsonCoding<RoomSnapshot::Guardian> {
  static Json encode(const RoomSnapshot::Guardian& value) {
    Json object = Json::object();
    json::put(object, "handle", value.handle);
    json::put(object, "agent", value.agent);
    json::put(object, "status", value.status);
    json::put(object, "activity", value.activity);
    json::put(object, "spot", value.spot);
    json::put(object, "tile", value.tile);
    json::put(object, "position", value.position);
    json::put(object, "facing", value.facing);
    json::put(object, "workingSubAgents", value.workingSubAgents);
    json::put(object, "projectKey", value.projectKey);
    json::put(object, "process", value.process);
    json::put(object, "processIsAmbiguous", value.processIsAmbiguous);
    return object;
  }
  static RoomSnapshot::Guardian decode(const Json& value) {
    RoomSnapshot::Guardian guardian;
    // The room view finds the caller's guardian by comparing this string, so it has to come back
    // exactly as written.
    guardian.handle = json::required<std::string>(value, "handle");
    guardian.agent = json::required<AgentKind>(value, "agent");
    guardian.status = json::required<RoomSnapshot::Status>(value, "status");
    guardian.activity = json::optional<ActivityKind>(value, "activity");
    guardian.spot = json::required<std::string>(value, "spot");
    guardian.tile = json::required<RoomSnapshot::Tile>(value, "tile");
    guardian.position = json::required<RoomSnapshot::Point>(value, "position");
    guardian.facing = json::optional<Facing>(value, "facing");
    guardian.workingSubAgents = json::required<int64_t>(value, "workingSubAgents");
    // When absent, the guardian counts as sharing no project: the room view calls two guardians'
    // projects the same only if both have a key and the keys are equal.
    guardian.projectKey = json::optional<std::string>(value, "projectKey");
    guardian.process = json::optional<ProcessReference>(value, "process");
    // Required even when the process is absent, so the flag always has a definite value.
    guardian.processIsAmbiguous = json::required<bool>(value, "processIsAmbiguous");
    return guardian;
  }
};

Json JsonCoding<RoomSnapshot::Visitors>::encode(const RoomSnapshot::Visitors& value) {
  Json object = Json::object();
  json::put(object, "here", value.here);
  json::put(object, "earlier", value.earlier);
  return object;
}

RoomSnapshot::Visitors JsonCoding<RoomSnapshot::Visitors>::decode(const Json& value) {
  // Filled by position like the tile: two int64_t counts, which would swap unnoticed if reordered.
  return {json::required<int64_t>(value, "here"), json::required<int64_t>(value, "earlier")};
}

Json JsonCoding<RoomSnapshot>::encode(const RoomSnapshot& value) {
  Json object = Json::object();
  json::put(object, "schemaVersion", value.schemaVersion);
  json::put(object, "writtenAt", TimeBase::toUnixSeconds(value.writtenAt));
  // Has to travel with the guardians: the room view hashes candidate project names with this salt
  // and compares the results with their project keys, so another salt would match none.
  json::put(object, "salt", value.salt);
  json::put(object, "grid", value.grid);
  json::put(object, "pieces", value.pieces);
  json::put(object, "resident", value.resident);
  json::put(object, "guardians", value.guardians);
  json::put(object, "offstage", value.offstage);
  json::put(object, "visitors", value.visitors);
  json::put(object, "light", value.light);
  return object;
}

RoomSnapshot JsonCoding<RoomSnapshot>::decode(const Json& value) {
  RoomSnapshot snapshot;
  snapshot.schemaVersion = json::required<int64_t>(value, "schemaVersion");
  // Undoes the conversion made in encode. Read as double, so 1700000000.5 reaches it with its half
  // second.
  snapshot.writtenAt = TimeBase::fromUnixSeconds(json::required<double>(value, "writtenAt"));
  snapshot.salt = json::required<std::string>(value, "salt");
  snapshot.grid = json::required<RoomGrid>(value, "grid");
  snapshot.pieces = json::required<std::vector<RoomSnapshot::Piece>>(value, "pieces");
  snapshot.resident = json::required<RoomSnapshot::Resident>(value, "resident");
  // The array's order carries meaning: the room view lists guardians at equal distance in this
  // order. The key is required, so a room without guardians needs an empty array here.
  snapshot.guardians = json::required<std::vector<RoomSnapshot::Guardian>>(value, "guardians");
  snapshot.offstage = json::required<std::vector<ProcessReference>>(value, "offstage");
  snapshot.visitors = json::required<RoomSnapshot::Visitors>(value, "visitors");
  // A plain string, not an enumeration, so a word unknown to this code passes through to the room
  // view unchanged.
  snapshot.light = json::required<std::string>(value, "light");
  return snapshot;
}

}  // namespace vessamire
