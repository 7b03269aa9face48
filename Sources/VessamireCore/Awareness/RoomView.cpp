// Building the caller's view: finding "you", the directions and distances
// from your guardian, the project comparison and the order of the others.
#include "Awareness/RoomView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "Foundation/Saturating.h"

namespace vessamire {

namespace {

// The offset from one point to another on the picture's axes: x to the
// right, y toward the front. A column step goes right and down the picture,
// a row step left and down, at the picture's 2:1 slope.
struct PictureOffset {
  double x = 0;
  double y = 0;

  static PictureOffset between(const RoomSnapshot::Point& from, const RoomSnapshot::Point& to) {
    const double dc = to.column - from.column;
    const double dr = to.row - from.row;
    return {dc - dr, (dc + dr) * 0.5};
  }
  double length() const { return std::sqrt(x * x + y * y); }
};

// King's moves between two tiles; any two int64 tiles give a defined count.
int64_t tilesBetween(const RoomSnapshot::Tile& a, const RoomSnapshot::Tile& b) {
  return std::max(saturating::distance(a.column, b.column), saturating::distance(a.row, b.row));
}

std::optional<std::string> wordOf(const std::optional<Facing>& facing) {
  if (!facing) return std::nullopt;
  return std::string(rawValue(*facing));
}

std::optional<std::string> wordOf(const std::optional<ActivityKind>& activity) {
  if (!activity) return std::nullopt;
  return std::string(rawValue(*activity));
}

// The first non-empty candidate whose project key is `projectKey`.
std::optional<std::string> projectName(const std::string& projectKey, const std::string& salt,
                                       const std::vector<std::string>& candidates) {
  for (const std::string& name : candidates) {
    if (name.empty()) continue;
    if (RoomSnapshot::projectKey(name, salt) == projectKey) return name;
  }
  return std::nullopt;
}

RoomView::Item itemOf(const RoomSnapshot::Piece& piece) {
  return {piece.id,   piece.name, std::string(rawValue(piece.category)), std::string(rawValue(piece.layer)),
          piece.tile, wordOf(piece.facing), std::nullopt};
}

RoomView::Guardian roomViewGuardianOf(const RoomSnapshot::Guardian& guardian) {
  RoomView::Guardian result;
  result.handle = guardian.handle;
  result.agent = std::string(agentKind::displayName(guardian.agent));
  result.status = std::string(rawValue(guardian.status));
  result.activity = wordOf(guardian.activity);
  result.spot = guardian.spot;
  result.tile = guardian.tile;
  result.workingSubAgents = guardian.workingSubAgents;
  return result;
}

// What your guardian knows of itself that the others are judged against.
struct Observer {
  const RoomSnapshot::Guardian& guardian;
  const std::optional<std::string>& projectName;
};

void relate(RoomView::Guardian& other, const RoomSnapshot::Guardian& snapshotGuardian, const Observer& you) {
  other.direction = roomViewDirection::from(you.guardian.position, snapshotGuardian.position);
  other.tilesAway = tilesBetween(you.guardian.tile, snapshotGuardian.tile);
  const bool same = you.guardian.projectKey && snapshotGuardian.projectKey &&
                    *you.guardian.projectKey == *snapshotGuardian.projectKey;
  other.isSameProject = same;
  if (!same) {
    other.project = std::string(RoomView::anotherProject);
  } else {
    other.project = you.projectName ? *you.projectName : std::string(RoomView::yourProject);
  }
}

// The pieces on your tile and the eight around it, each with its direction.
std::vector<RoomView::Item> piecesAround(const RoomSnapshot& snapshot, const RoomSnapshot::Guardian& you) {
  std::vector<RoomView::Item> items;
  for (const RoomSnapshot::Piece& piece : snapshot.pieces) {
    if (tilesBetween(piece.tile, you.tile) >= 2) continue;
    RoomView::Item item = itemOf(piece);
    if (piece.layer == RoomSnapshot::Layer::floor && piece.tile == you.tile) {
      item.direction = RoomView::Direction::here;
    } else {
      item.direction = roomViewDirection::from(you.position, piece.point());
    }
    items.push_back(std::move(item));
  }
  return items;
}

// The other guardians, nearest on the picture first, ties in the snapshot's
// order. A distance that is not a number (positions at infinity) would break
// the ordering, so it sorts as the farthest.
std::vector<RoomView::Guardian> otherGuardians(const RoomSnapshot& snapshot, const RoomSnapshot::Guardian* you,
                                               const std::optional<std::string>& yourProjectName) {
  struct Ranked {
    double distance;
    size_t order;  // in the snapshot
    RoomView::Guardian guardian;
  };
  std::vector<Ranked> ranked;
  for (size_t index = 0; index < snapshot.guardians.size(); ++index) {
    const RoomSnapshot::Guardian& guardian = snapshot.guardians[index];
    if (&guardian == you) continue;
    Ranked entry{0, index, roomViewGuardianOf(guardian)};
    if (you) {
      relate(entry.guardian, guardian, Observer{*you, yourProjectName});
      entry.distance = PictureOffset::between(you->position, guardian.position).length();
      if (std::isnan(entry.distance)) entry.distance = std::numeric_limits<double>::infinity();
    }
    ranked.push_back(std::move(entry));
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.order < b.order;
  });
  std::vector<RoomView::Guardian> result;
  result.reserve(ranked.size());
  for (Ranked& entry : ranked) result.push_back(std::move(entry.guardian));
  return result;
}

const RoomSnapshot::Guardian* findYou(const RoomSnapshot& snapshot, const RoomCaller& caller) {
  const std::string* handle = caller.handle();
  if (!handle) return nullptr;
  for (const RoomSnapshot::Guardian& guardian : snapshot.guardians) {
    if (guardian.handle == *handle) return &guardian;
  }
  return nullptr;
}

}  // namespace

namespace roomViewDirection {

RoomViewDirection from(const RoomSnapshot::Point& observer, const RoomSnapshot::Point& target,
                       const Thresholds& thresholds) {
  const PictureOffset offset = PictureOffset::between(observer, target);
  // Written so that NaN fails the test and gives `here`.
  if (!(offset.length() >= thresholds.here)) return RoomViewDirection::here;
  return ofAngle(std::atan2(offset.y, offset.x));
}

RoomViewDirection ofAngle(double radians) {
  const double eighths = radians / (std::numbers::pi / 4);
  if (!std::isfinite(eighths)) return RoomViewDirection::here;
  // std::round rounds halves away from zero; fmod of a whole number is exact,
  // so any finite angle lands on a sector without an out-of-range cast.
  double sector = std::fmod(std::round(eighths), 8.0);
  if (sector < 0) sector += 8;
  static constexpr std::array<RoomViewDirection, 8> sectors = {
      RoomViewDirection::right, RoomViewDirection::frontRight, RoomViewDirection::front,
      RoomViewDirection::frontLeft, RoomViewDirection::left, RoomViewDirection::backLeft,
      RoomViewDirection::back, RoomViewDirection::backRight};
  return sectors[static_cast<size_t>(sector)];
}

std::string_view phrase(RoomViewDirection direction) {
  switch (direction) {
    case RoomViewDirection::here: return "right where you stand";
    case RoomViewDirection::back: return "toward the back wall";
    case RoomViewDirection::backRight: return "toward the back wall, to the right";
    case RoomViewDirection::right: return "to the right";
    case RoomViewDirection::frontRight: return "toward the front, to the right";
    case RoomViewDirection::front: return "toward the front";
    case RoomViewDirection::frontLeft: return "toward the front, to the left";
    case RoomViewDirection::left: return "to the left";
    case RoomViewDirection::backLeft: return "toward the back wall, to the left";
  }
  return "right where you stand";
}

}  // namespace roomViewDirection

RoomView RoomView::build(const RoomSnapshot& snapshot, const RoomCaller& caller,
                         const std::vector<std::string>& projectNames) {
  RoomView view;
  const RoomSnapshot::Guardian* mine = findYou(snapshot, caller);

  std::optional<std::string> yourProjectName;
  if (mine && mine->projectKey) yourProjectName = projectName(*mine->projectKey, snapshot.salt, projectNames);

  if (mine) {
    view.you = You{std::string(agentKind::displayName(mine->agent)),
                   std::string(rawValue(mine->status)),
                   wordOf(mine->activity),
                   mine->spot,
                   mine->tile,
                   wordOf(mine->facing),
                   mine->workingSubAgents,
                   yourProjectName};
  } else if (caller.handle()) {
    view.note = std::string(guardianLeftNote);
  } else {
    view.note = caller.explanation();
  }

  const RoomSnapshot::Resident& keeper = snapshot.resident;
  view.resident = Resident{keeper.character, keeper.spot, keeper.tile, wordOf(keeper.facing), std::nullopt,
                           std::nullopt};
  if (mine) {
    view.resident.direction = roomViewDirection::from(mine->position, keeper.position);
    view.resident.tilesAway = tilesBetween(mine->tile, keeper.tile);
  }

  view.light = snapshot.light;
  view.grid = snapshot.grid;
  if (mine) view.around = piecesAround(snapshot, *mine);
  view.guardians = otherGuardians(snapshot, mine, yourProjectName);
  view.pieces.reserve(snapshot.pieces.size());
  for (const RoomSnapshot::Piece& piece : snapshot.pieces) view.pieces.push_back(itemOf(piece));
  view.visitors = snapshot.visitors;
  view.directions = std::string(directionsNote);
  return view;
}

}  // namespace vessamire
