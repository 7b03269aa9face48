// The JSON form of the room view, the room tool's structured content. Keys
// are the field names; absent optionals are left out, arrays always written.
// Tiles and visitors are the same objects as in "room.json" (RoomSnapshot.h).
#include "Awareness/RoomView.h"

#include "Foundation/JsonCoding.h"

namespace vessamire {

// The four nested codings stand before the RoomView members further down, because an explicit
// specialization must be declared before the first use that would instantiate the primary
// template. In each of them encode and decode spell the same keys by hand, so a field that is
// added or renamed has to change in both.
template <>
struct JsonCoding<RoomView::You> {
  static Json encode(const RoomView::You& value) {
    Json object = Json::object();
    json::put(object, "agent", value.agent);
    json::put(object, "status", value.status);
    json::put(object, "activity", value.activity);
    json::put(object, "spot", value.spot);
    json::put(object, "tile", value.tile);
    json::put(object, "facing", value.facing);
    json::put(object, "workingSubAgents", value.workingSubAgents);
    json::put(object, "project", value.project);
    return object;
  }
  static RoomView::You decode(const Json& value) {
    RoomView::You you;
    you.agent = json::required<std::string>(value, "agent");
    you.status = json::required<std::string>(value, "status");
    // `activity`, `facing` and `project` may be absent; the other keys are asked for with
    // json::required. Making a field optional on one side only would let encode leave out a key
    // that decode still demands.
    you.activity = json::optional<std::string>(value, "activity");
    you.spot = json::required<std::string>(value, "spot");
    you.tile = json::required<RoomView::Tile>(value, "tile");
    you.facing = json::optional<std::string>(value, "facing");
    // The count is a plain number, written even when it is 0, although the prose speaks of
    // sub-agents only from 1 up.
    you.workingSubAgents = json::required<int64_t>(value, "workingSubAgents");
    you.project = json::optional<std::string>(value, "project");
    return you;
  }
};

// The only nested object that decode of the whole view requires: a room has its keeper even when
// it has no `you`.
template <>
struct JsonCoding<RoomView::Resident> {
  static Json encode(const RoomView::Resident& value) {
    Json object = Json::object();
    json::put(object, "character", value.character);
    json::put(object, "spot", value.spot);
    json::put(object, "tile", value.tile);
    json::put(object, "facing", value.facing);
    json::put(object, "direction", value.direction);
    json::put(object, "tilesAway", value.tilesAway);
    return object;
  }
  static RoomView::Resident decode(const Json& value) {
    RoomView::Resident resident;
    resident.character = json::required<std::string>(value, "character");
    resident.spot = json::required<std::string>(value, "spot");
    resident.tile = json::required<RoomView::Tile>(value, "tile");
    resident.facing = json::optional<std::string>(value, "facing");
    // Direction and distance are read separately, so one can arrive without the other. The prose
    // needs both and otherwise falls back to naming the tile.
    resident.direction = json::optional<RoomView::Direction>(value, "direction");
    resident.tilesAway = json::optional<int64_t>(value, "tilesAway");
    return resident;
  }
};

// Of these fields the guardian sentences never mention `handle` and `tile`; a reader who needs
// them has to take them from this form.
template <>
struct JsonCoding<RoomView::Guardian> {
  static Json encode(const RoomView::Guardian& value) {
    Json object = Json::object();
    json::put(object, "handle", value.handle);
    json::put(object, "agent", value.agent);
    json::put(object, "status", value.status);
    json::put(object, "activity", value.activity);
    json::put(object, "spot", value.spot);
    json::put(object, "tile", value.tile);
    json::put(object, "workingSubAgents", value.workingSubAgents);
    json::put(object, "direction", value.direction);
    json::put(object, "tilesAway", value.tilesAway);
    json::put(object, "project", value.project);
    json::put(object, "isSameProject", value.isSameProject);
    return object;
  }
  static RoomView::Guardian decode(const Json& value) {
    RoomView::Guardian guardian;
    guardian.handle = json::required<std::string>(value, "handle");
    guardian.agent = json::required<std::string>(value, "agent");
    guardian.status = json::required<std::string>(value, "status");
    guardian.activity = json::optional<std::string>(value, "activity");
    guardian.spot = json::required<std::string>(value, "spot");
    guardian.tile = json::required<RoomView::Tile>(value, "tile");
    guardian.workingSubAgents = json::required<int64_t>(value, "workingSubAgents");
    guardian.direction = json::optional<RoomView::Direction>(value, "direction");
    guardian.tilesAway = json::optional<int64_t>(value, "tilesAway");
    guardian.project = json::optional<std::string>(value, "project");
    // Three states survive here: absent, false and true. False is written as a value while an
    // absent one has no key, and the prose adds " like you" for true alone.
    guardian.isSameProject = json::optional<bool>(value, "isSameProject");
    return guardian;
  }
};

// One coding serves two lists of the view, `around` and `pieces`, so a change to an item's keys
// shows in both. An item has a direction but no distance.
template <>
struct JsonCoding<RoomView::Item> {
  static Json encode(const RoomView::Item& value) {
    Json object = Json::object();
    json::put(object, "id", value.id);
    json::put(object, "name", value.name);
    json::put(object, "category", value.category);
    json::put(object, "layer", value.layer);
    json::put(object, "tile", value.tile);
    json::put(object, "facing", value.facing);
    json::put(object, "direction", value.direction);
    return object;
  }
  static RoomView::Item decode(const Json& value) {
    RoomView::Item item;
    item.id = json::required<std::string>(value, "id");
    item.name = json::required<std::string>(value, "name");
    item.category = json::required<std::string>(value, "category");
    item.layer = json::required<std::string>(value, "layer");
    item.tile = json::required<RoomView::Tile>(value, "tile");
    item.facing = json::optional<std::string>(value, "facing");
    // A missing direction is a normal case: the prose then says "on the wall" for a wall piece and
    // gives no place for another.
    item.direction = json::optional<RoomView::Direction>(value, "direction");
    return item;
  }
};

// No `template <>` belongs here or on decode: both are members of a specialization that is already
// declared, and C++ has them defined like members of an ordinary class.
Json JsonCoding<RoomView>::encode(const RoomView& value) {
  Json object = Json::object();
  // Whether this key is present tells a reader which kind of view it has; look and who choose
  // their wording by the same optional.
  json::put(object, "you", value.you);
  json::put(object, "note", value.note);
  json::put(object, "resident", value.resident);
  json::put(object, "light", value.light);
  json::put(object, "grid", value.grid);
  // Empty lists must be written too, since decode requires `around`, `guardians`, `pieces` and
  // does not treat a missing key as an empty list.
  json::put(object, "around", value.around);
  json::put(object, "guardians", value.guardians);
  json::put(object, "pieces", value.pieces);
  json::put(object, "visitors", value.visitors);
  json::put(object, "directions", value.directions);
  return object;
}

RoomView JsonCoding<RoomView>::decode(const Json& value) {
  RoomView view;
  // Left empty when the key is missing, which is how a view without a guardian of the reader's own
  // comes back.
  view.you = json::optional<RoomView::You>(value, "you");
  view.note = json::optional<std::string>(value, "note");
  view.resident = json::required<RoomView::Resident>(value, "resident");
  view.light = json::required<std::string>(value, "light");
  view.grid = json::required<RoomGrid>(value, "grid");
  view.around = json::required<std::vector<RoomView::Item>>(value, "around");
  view.guardians = json::required<std::vector<RoomView::Guardian>>(value, "guardians");
  view.pieces = json::required<std::vector<RoomView::Item>>(value, "pieces");
  view.visitors = json::required<RoomView::Visitors>(value, "visitors");
  view.directions = json::required<std::string>(value, "directions");
  return view;
}

}  // namespace vessamire
