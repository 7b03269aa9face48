/*
 * Turns a furnished floor into sets of blocked tiles and seats, then answers single steps and
 * whole walks from them. Every walk runs one search, `reach`, which records for each tile its cost
 * and the tile before it; the path methods pick a destination from that map and `unwind` follows
 * the links back to the start. The search copies the sets into a per-call grid of flags when the
 * room is small enough, so the ground itself stays unchanged by queries. Ties are settled by tile
 * position, which makes equal grounds give equal walks.
 */
#include "Resident/ResidentGround.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <unordered_map>

#include "Scene/RoomCover.h"

namespace vessamire {

namespace {

using Tile = RoomTile;

// Costs are sums of square roots, so two equally long routes can differ in their last bits. A
// route replaces a known one only when it is cheaper by more than this, otherwise rounding would
// decide which way the keeper walks.
constexpr double sameCost = 0.000000001;

double residentGroundCentre(int64_t coordinate) { return static_cast<double>(coordinate) + 0.5; }

// The distance between two tile centres as drawn on the isometric floor
// (the one `CompanionSpot::distance` measures).
double centreDistance(Tile a, Tile b) {
  const double ac = residentGroundCentre(a.column), ar = residentGroundCentre(a.row), bc = residentGroundCentre(b.column), br = residentGroundCentre(b.row);
  // From (0, 0) to (1, 0) this gives dx 1 and dy 0.5, so sqrt(1.25), about 1.118. To (1, 1) it
  // gives dx 0 and dy 1, so 1, and to (1, -1) dx 2 and dy 0, so 2.
  const double dx = (ac - ar) - (bc - br);
  const double dy = ((ac + ar) - (bc + br)) / 2;
  return std::sqrt(dx * dx + dy * dy);
}

// Ordered by cost, then row, then column.
bool cheaper(double cost, Tile tile, double otherCost, Tile other) {
  // Compares exactly, without `sameCost`: a tolerance here would not give a consistent order. Two
  // different tiles never come out equal, so the winner does not depend on the order they are
  // looked at.
  if (cost != otherCost) return cost < otherCost;
  if (tile.row != other.row) return tile.row < other.row;
  return tile.column < other.column;
}

}  // namespace

ResidentGround::ResidentGround(RoomGrid grid, std::set<Tile> blocked, Seats seats, Pieces pieces, std::optional<Tile> tray)
    : grid_(grid), blocked_(std::move(blocked)), seats_(std::move(seats)), pieces_(std::move(pieces)), tray_(tray) {
  // Must read the member `blocked_`, since the parameter of nearly the same name has been moved
  // from by now. Afterwards no tile is both a seat and blocked, so a seat on the grid can always
  // be entered.
  std::erase_if(seats_, [this](const auto& seat) { return blocked_.count(seat.first) > 0; });
}

namespace {

ResidentGround groundOf(const CompanionFloor& floor) {
  std::set<Tile> blocked;
  ResidentGround::Seats seats;
  ResidentGround::Pieces pieces;
  // The placements map iterates ids in ascending byte order.
  for (const auto& [id, placement] : floor.placements()) {
    if (placement.layer != RoomPlacement::Layer::object) continue;
    const ResidentGround::Footing footing = ResidentGround::footing(id);
    const std::vector<Tile> tiles = roomCover::coveredTiles(id, placement);
    for (const Tile& tile : tiles) {
      switch (footing) {
        case ResidentGround::Footing::walkable: break;
        // The first id in byte order keeps the tile: where an armchair and a beanbag overlap, the
        // seat belongs to "armchair".
        case ResidentGround::Footing::usable: seats.try_emplace(tile, id); break;
        case ResidentGround::Footing::solid: blocked.insert(tile); break;
      }
    }
    for (const Tile& tile : tiles) {
      auto [entry, added] = pieces.try_emplace(tile, id);
      // A solid piece takes the tile over from whatever came before, while a later walkable or
      // usable one does not. With "mat" and then "plant" on a tile the entry ends as "plant"; with
      // "bookshelf" and then "mat" it stays "bookshelf".
      if (!added && footing == ResidentGround::Footing::solid) entry->second = id;
    }
  }
  // Has to run after the loop above, when all seats are known; earlier, a kept tile under a seat
  // would be blocked and the seat lost.
  for (const Tile& tile : floor.kept()) {
    if (!seats.count(tile)) blocked.insert(tile);
  }
  std::optional<Tile> tray;
  if (const auto area = floor.workArea()) {
    tray = area->trayTile();
    // Blocked even if a seat lies there; the constructor then drops that seat, as it does for
    // seats under solid pieces.
    blocked.insert(*tray);
  }
  return ResidentGround(floor.grid(), std::move(blocked), std::move(seats), std::move(pieces), tray);
}

}  // namespace

ResidentGround::ResidentGround(const CompanionFloor& floor) : ResidentGround(groundOf(floor)) {}

ResidentGround::Footing ResidentGround::footing(std::string_view pieceID) {
  static const std::map<std::string, Footing, std::less<>> footings = {
      {"mat", Footing::walkable},
      {"wall-art", Footing::walkable},
      {"poster", Footing::walkable},
      {"string-lights", Footing::walkable},
      {"floor-cushion", Footing::usable},
      {"beanbag", Footing::usable},
      {"armchair", Footing::usable},
      {"bed", Footing::usable},
      {"laptop", Footing::usable},
      {"treasure-chest", Footing::solid},
      {"lantern", Footing::solid},
      {"paper-lantern", Footing::solid},
      {"floor-lamp", Footing::solid},
      {"candles", Footing::solid},
      {"plant", Footing::solid},
      {"potted-palm", Footing::solid},
      {"bookshelf", Footing::solid},
      {"small-bookcase", Footing::solid},
      {"book-stack", Footing::solid},
      {"record-player", Footing::solid},
      {"wood-stove", Footing::solid},
      {"mystical-pet", Footing::solid},
  };
  // An id missing from the table blocks its tiles, so a new piece the keeper may walk over or use
  // needs a row here.
  if (const auto found = footings.find(pieceID); found != footings.end()) return found->second;
  return Footing::solid;
}

bool ResidentGround::canStep(Tile from, Heading heading) const {
  const Tile next = heading.from(from);
  if (!canEnter(next)) return false;
  if (heading.isAlongGrid()) return true;
  if (isSeat(next) || isSeat(from)) return true;
  // From (2, 2) with heading (1, 1) the corners are (3, 2) and (2, 3); one of them unblocked is
  // enough. `reach` applies the same rule in its own loop, so a change here must be made there
  // too.
  return !blocked_.count({next.column, from.row}) || !blocked_.count({from.column, next.row});
}

std::optional<ResidentMove> ResidentGround::move(Tile from, Heading toward) const {
  if (canStep(from, toward)) {
    const Tile next = toward.from(from);
    if (const auto seat = seats_.find(next); seat != seats_.end()) return Move::use(seat->second, next);
    return Move::walk(next);
  }
  if (toward.isAlongGrid()) return std::nullopt;
  // A refused diagonal slides along the column step first, then the row step.
  std::optional<Tile> firstSeat;
  // For heading (1, 1) from (2, 2) this tries (3, 2), then (2, 3). A plain tile is taken at once,
  // while a seat is only remembered, so that a plain tile on the second slide still wins. The
  // slides run along the grid, so the corner rule does not apply to them.
  for (const Heading slide : {Heading{toward.column, 0}, Heading{0, toward.row}}) {
    const Tile next = slide.from(from);
    if (!canEnter(next)) continue;
    if (!isSeat(next)) return Move::walk(next);
    if (!firstSeat) firstSeat = next;
  }
  if (!firstSeat) return std::nullopt;
  return Move::use(seats_.at(*firstSeat), *firstSeat);
}

namespace {

// What one search asks of every tile it looks at, answered from arrays when
// the grid is small enough to lay out (every real room), else from the
// ground's own sets.
class Cells {
 public:
  static constexpr int64_t denseLimit = 1 << 16;
  static constexpr uint8_t blockedFlag = 1;
  static constexpr uint8_t seatFlag = 2;
  static constexpr uint32_t unseen = UINT32_MAX;

  explicit Cells(const ResidentGround& ground) : ground_(ground) {
    const RoomGrid& grid = ground.grid();
    // Dividing the limit avoids multiplying two large numbers, which could overflow. With 256
    // columns up to 256 rows fit; one more row leaves `dense_` false and every question goes to
    // the ground's sets.
    if (grid.columns <= 0 || grid.rows <= 0 || grid.columns > denseLimit || grid.rows > denseLimit / grid.columns) return;
    dense_ = true;
    const size_t count = static_cast<size_t>(grid.columns * grid.rows);
    flags_.assign(count, 0);
    nodes_.assign(count, unseen);
    for (const Tile& tile : ground.blocked()) {
      // A blocked tile off the grid has no slot; without this check the index would miss the array
      // or hit another tile's flag.
      if (grid.contains(tile)) flags_[index(tile)] |= blockedFlag;
    }
    for (const auto& seat : ground.seats()) {
      if (grid.contains(seat.first)) flags_[index(seat.first)] |= seatFlag;
    }
  }

  bool canEnter(Tile tile) const {
    if (!dense_) return ground_.canEnter(tile);
    // The grid check must come first, because `index` is only valid for tiles on the grid.
    return ground_.contains(tile) && !(flags_[index(tile)] & blockedFlag);
  }
  // Blocked tiles off the grid do not count; corners of a step between two
  // tiles on the grid are on it.
  bool isBlocked(Tile tile) const {
    if (!dense_ || !ground_.contains(tile)) return ground_.blocked().count(tile) > 0;
    return flags_[index(tile)] & blockedFlag;
  }
  bool isSeat(Tile tile) const {
    if (!dense_ || !ground_.contains(tile)) return ground_.seats().count(tile) > 0;
    return flags_[index(tile)] & seatFlag;
  }

  // The search's node for a tile, added as `fresh` when the tile is new.
  std::pair<uint32_t, bool> node(Tile tile, uint32_t fresh) {
    if (dense_ && ground_.contains(tile)) {
      uint32_t& slot = nodes_[index(tile)];
      if (slot != unseen) return {slot, false};
      slot = fresh;
      return {fresh, true};
    }
    const auto [entry, added] = sparse_.try_emplace(tile, fresh);
    return {entry->second, added};
  }

 private:
  // Row by row: with 10 columns, column 3 of row 2 is slot 23.
  size_t index(Tile tile) const { return static_cast<size_t>(tile.row * ground_.grid().columns + tile.column); }

  const ResidentGround& ground_;
  bool dense_ = false;
  std::vector<uint8_t> flags_;
  std::vector<uint32_t> nodes_;
  std::unordered_map<Tile, uint32_t> sparse_;  // big grids, and a start off the grid
};

}  // namespace

// Starts at `from` and repeatedly finishes the cheapest open tile, offering its neighbours a route
// through it. Step costs are positive, so a finished tile can't be improved later and never
// returns to the open list.
ResidentGround::ReachMap ResidentGround::reach(Tile from, bool crossingSeats) const {
  struct Node {
    Tile tile;
    Reached reached;
  };
  Cells cells(*this);
  // The start goes in unchecked at cost 0, so a keeper standing on a blocked tile or off the grid
  // can still walk away. It is always node 0.
  std::vector<Node> nodes{{from, {0, std::nullopt}}};
  (void)cells.node(from, 0);
  std::vector<uint32_t> open{0};  // the nodes not yet finished

  while (!open.empty()) {
    size_t best = 0;
    for (size_t i = 1; i < open.size(); ++i) {
      const Node& candidate = nodes[open[i]];
      const Node& leader = nodes[open[best]];
      if (cheaper(candidate.reached.cost, candidate.tile, leader.reached.cost, leader.tile)) best = i;
    }
    const uint32_t current = open[best];
    // Fills the gap with the last entry instead of shifting the rest. This reorders the list,
    // which is harmless because `cheaper` alone decides what is picked.
    open[best] = open.back();
    open.pop_back();

    const Tile tile = nodes[current].tile;
    const bool onSeat = cells.isSeat(tile);
    // Seats are end points unless walks may cross them.
    if (current != 0 && onSeat && !crossingSeats) continue;

    for (const Heading& heading : Heading::all()) {
      const Tile next = heading.from(tile);
      if (!cells.canEnter(next)) continue;
      const bool nextIsSeat = cells.isSeat(next);
      if (!heading.isAlongGrid() && !nextIsSeat && !onSeat && cells.isBlocked({next.column, tile.row}) &&
          cells.isBlocked({tile.column, next.row})) {
        continue;
      }
      // Entering a seat one step along the grid costs about 101.118. The cost is read through the
      // index, not a kept reference, because adding a node below may move the whole vector.
      const double cost = nodes[current].reached.cost + centreDistance(tile, next) + (nextIsSeat ? seatPenalty : 0);
      const auto [index, added] = cells.node(next, static_cast<uint32_t>(nodes.size()));
      if (added) {
        nodes.push_back({next, {cost, tile}});
        open.push_back(index);
        continue;
      }
      Reached& known = nodes[index].reached;
      if (known.cost <= cost + sameCost) continue;
      // The tile is still open here and the list holds only its index, so the next scan sees the
      // lower cost without a second entry.
      known = {cost, tile};
    }
  }

  ReachMap map;
  for (Node& node : nodes) map.emplace(node.tile, node.reached);
  return map;
}

std::set<RoomTile> ResidentGround::reachable(Tile from, bool crossingSeats) const {
  std::set<Tile> tiles;
  // The map yields tiles in ascending order, so the end is always the right place to insert.
  for (const auto& entry : reach(from, crossingSeats)) tiles.insert(tiles.end(), entry.first);
  return tiles;
}

std::vector<RoomTile> ResidentGround::unwind(const ReachMap& map, Tile tile) {
  std::vector<Tile> walk;
  auto found = map.find(tile);
  if (found == map.end()) return walk;
  // Each step goes to a strictly cheaper tile, so this ends at the start;
  // the size bound only guards against a map that was not built by `reach`.
  while (found != map.end() && found->second.previous && walk.size() < map.size()) {
    walk.push_back(found->first);
    found = map.find(*found->second.previous);
  }
  // The tiles were gathered from destination to start, so they are returned reversed. The start
  // has no previous tile and was never added.
  return {walk.rbegin(), walk.rend()};
}

std::vector<RoomTile> ResidentGround::path(Tile from, Tile to) const {
  const ReachMap map = reach(from, true);
  // Being in the map is not enough: a blocked start is in it too.
  if (map.count(to) && canEnter(to)) return unwind(map, to);
  std::optional<Tile> nearest;
  double nearestDistance = 0;
  double nearestCost = 0;
  for (const auto& [tile, reached] : map) {
    // The start competes even when it is a seat or blocked, so the keeper stays put unless an open
    // tile lies nearer.
    if (!(tile == from || isOpen(tile))) continue;
    const double distance = centreDistance(tile, to);
    const bool better = !nearest || distance < nearestDistance ||
                        (distance == nearestDistance && cheaper(reached.cost, tile, nearestCost, *nearest));
    if (!better) continue;
    nearest = tile;
    nearestDistance = distance;
    nearestCost = reached.cost;
  }
  if (!nearest || *nearest == from) return {};
  return unwind(map, *nearest);
}

std::optional<std::vector<RoomTile>> ResidentGround::pathOnto(std::string_view pieceID, Tile from) const {
  std::vector<Tile> targets;
  for (const auto& [tile, id] : seats_) {
    if (id == pieceID) targets.push_back(tile);
  }
  for (const Tile& target : targets) {
    // Checked before any search, so a keeper already on one tile of a wide piece does not shuffle
    // to another.
    if (target == from) return std::vector<Tile>{};
  }
  if (targets.empty()) return std::nullopt;
  const ReachMap map = reach(from, true);
  std::optional<Tile> best;
  double bestCost = 0;
  for (const Tile& target : targets) {
    const auto found = map.find(target);
    if (found == map.end()) continue;
    if (!best || cheaper(found->second.cost, target, bestCost, *best)) {
      best = target;
      bestCost = found->second.cost;
    }
  }
  if (!best) return std::nullopt;
  return unwind(map, *best);
}

std::optional<ResidentGround::Beside> ResidentGround::pathBeside(Tile target, Tile from) const {
  if (from == target) return Beside{{}, from};
  for (const Heading& heading : Heading::all()) {
    // Diagonal neighbours count as beside too, and the start need not be open.
    if (heading.from(target) == from) return Beside{{}, from};
  }
  const ReachMap map = reach(from, true);
  std::optional<Tile> best;
  double bestCost = 0;
  for (const Heading& heading : Heading::all()) {
    const Tile next = heading.from(target);
    if (!isOpen(next)) continue;
    const auto found = map.find(next);
    if (found == map.end()) continue;
    // Only a strictly lower cost replaces the pick, which leaves ties with the earlier heading.
    if (!best || found->second.cost < bestCost) {
      best = next;
      bestCost = found->second.cost;
    }
  }
  if (!best) return std::nullopt;
  return Beside{unwind(map, *best), *best};
}

}  // namespace vessamire
