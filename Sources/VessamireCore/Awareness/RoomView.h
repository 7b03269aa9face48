// The calling agent's own view of the keeper's room, built by lumbra-mcp for
// every look, room and who request from the room snapshot, the identified
// caller and the caller's candidate project names. It says which guardian is
// "you", where the keeper, the other guardians and the nearby pieces are as
// seen from your guardian (in words taken from the drawn picture), and which
// guardians share your project, without ever showing a project name the
// caller did not name itself.
//
// Plain values, equal field by field; every enumerated value is already its
// word ("Claude Code", "working", "front-left", ...). `build` is pure and
// total: no clock, environment or file, no failure, and tile numbers of any
// 64-bit size give clamped distances instead of overflowing. `look` and `who`
// render the view as the look and who tools' prose.
//
//   const RoomView view = RoomView::build(snapshot, RoomCaller::identify(ancestry, snapshot), projectNames);
//   reply(view.look());
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Awareness/RoomCaller.h"
#include "Awareness/RoomSnapshot.h"
#include "Foundation/Enum.h"
#include "Foundation/Json.h"
#include "Scene/RoomGrid.h"

namespace vessamire {

// Where something is as seen from you, in the drawn picture's terms: "back"
// is toward the top, where the back walls meet; "front" toward the bottom;
// left and right are the picture's. The raw value is the case name.
enum class RoomViewDirection { here, back, backRight, right, frontRight, front, frontLeft, left, backLeft };
template <>
struct EnumNames<RoomViewDirection> {
  static constexpr std::array<std::string_view, 9> names = {"here",       "back",  "backRight", "right",   "frontRight",
                                                            "front",      "frontLeft", "left",   "backLeft"};
};

namespace roomViewDirection {

struct Thresholds {
  // A target closer than this, in tile units of the picture, is "here".
  double here = 0.2;
  static const Thresholds standard;
};
inline const Thresholds Thresholds::standard{};

// The direction from `observer` to `target` (fractional columns and rows).
// The offset is turned into the picture's axes, x = dc − dr (right) and
// y = (dc + dr) / 2 (front); shorter than the threshold, or of a length that
// is not a number, is `here`; otherwise atan2(y, x) in eighths of a turn,
// rounded half away from zero, modulo 8 picks right, frontRight, front,
// frontLeft, left, backLeft, back, backRight.
RoomViewDirection from(const RoomSnapshot::Point& observer, const RoomSnapshot::Point& target,
                       const Thresholds& thresholds = Thresholds::standard);

// The direction of an angle on the picture, in radians from the right
// toward the front (atan2(y, x) above): divided by π/4, rounded half away
// from zero, taken modulo 8 as a non-negative sector (so −1 is 7). An angle
// whose eighths are not finite (NaN, infinite, near the largest double)
// gives `here`.
RoomViewDirection ofAngle(double radians);

// "right where you stand", "toward the back wall", "to the right", ...
std::string_view phrase(RoomViewDirection direction);

}  // namespace roomViewDirection

struct RoomView {
  using Direction = RoomViewDirection;
  using Tile = RoomSnapshot::Tile;
  using Visitors = RoomSnapshot::Visitors;

  static constexpr std::string_view anotherProject = "another project";
  static constexpr std::string_view yourProject = "your project";
  static constexpr std::string_view directionsNote =
      "Directions are as the room is drawn: the two back walls meet at the top of the picture, the front of the "
      "floor is at the bottom, and left and right are the picture's. Tiles are counted from the back corner: "
      "columns run along the right back wall toward the front right, rows along the left back wall toward the "
      "front left.";
  // The note when the caller's guardian is no longer in the snapshot.
  static constexpr std::string_view guardianLeftNote =
      "The guardian that was you has just left the room, so none of the guardians is marked as you.";

  // The caller's own guardian.
  struct You {
    std::string agent;  // display name
    std::string status;
    std::optional<std::string> activity;
    std::string spot;
    Tile tile;
    std::optional<std::string> facing;
    int64_t workingSubAgents = 0;
    // Only a candidate project name whose project key is the guardian's.
    std::optional<std::string> project;
    friend bool operator==(const You&, const You&) = default;
  };

  // The keeper; direction and distance only when there is a `you`.
  struct Resident {
    std::string character;
    std::string spot;
    Tile tile;
    std::optional<std::string> facing;
    std::optional<Direction> direction;
    std::optional<int64_t> tilesAway;
    friend bool operator==(const Resident&, const Resident&) = default;
  };

  // Another guardian; the last four fields only when there is a `you`.
  struct Guardian {
    std::string handle;  // the salted session key, never the session id
    std::string agent;
    std::string status;
    std::optional<std::string> activity;
    std::string spot;
    Tile tile;
    int64_t workingSubAgents = 0;
    std::optional<Direction> direction;
    std::optional<int64_t> tilesAway;
    // Your project's name, `yourProject` or `anotherProject`.
    std::optional<std::string> project;
    std::optional<bool> isSameProject;
    friend bool operator==(const Guardian&, const Guardian&) = default;
  };

  // A piece; a direction only in `around`.
  struct Item {
    std::string id;
    std::string name;
    std::string category;
    std::string layer;
    Tile tile;
    std::optional<std::string> facing;
    std::optional<Direction> direction;
    friend bool operator==(const Item&, const Item&) = default;
  };

  std::optional<You> you;
  // Why no guardian is you; none whenever `you` is present.
  std::optional<std::string> note;
  Resident resident;
  std::string light;  // the snapshot's word, unchanged
  RoomGrid grid;
  // The pieces on your tile and the eight around it; empty without `you`.
  std::vector<Item> around;
  // Every other guardian, nearest on the picture first (ties keep the
  // snapshot's order; a distance that is not a number counts as farthest).
  std::vector<Guardian> guardians;
  // Every piece in the snapshot's order, without direction.
  std::vector<Item> pieces;
  Visitors visitors;
  std::string directions{directionsNote};

  friend bool operator==(const RoomView&, const RoomView&) = default;

  // The view of `snapshot` for `caller`. `projectNames` are the caller's
  // candidate names in order; empty names are skipped, and a name enters the
  // view only when its project key equals that of the caller's guardian.
  [[nodiscard]] static RoomView build(const RoomSnapshot& snapshot, const RoomCaller& caller,
                                      const std::vector<std::string>& projectNames);

  // The look tool's text: two paragraphs separated by an empty line.
  [[nodiscard]] std::string look() const;
  // The who tool's text: a heading, one line for the keeper, you and each
  // other guardian, then the note and the visitors.
  [[nodiscard]] std::string who() const;
};

// JSON: every field under its own name; an absent optional is left out and
// read back as absent when missing or null; every other key is written
// always (empty arrays included) and required when read. Directions are
// their raw values, tiles {"column", "row"}, the grid {"columns", "rows"},
// visitors {"here", "earlier"}.
template <>
struct JsonCoding<RoomView> {
  static Json encode(const RoomView& value);
  static RoomView decode(const Json& value);
};

}  // namespace vessamire
