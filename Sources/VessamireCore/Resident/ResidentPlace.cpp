/*
 * Decides where the keeper goes and which pose it takes there. A mood, or tea, which overrides it,
 * leads to the seat, the desk or the bedside, and each of these falls back to another spot when
 * its furniture is missing or the place is taken. The spot's id then carries the decision on:
 * `pose` and `piece` look only at that id, so the ids given out here must match the ones tested
 * there.
 */
#include "Resident/ResidentPlace.h"

#include <cmath>

namespace vessamire {

namespace {

using Spot = CompanionSpot;
using Tile = RoomTile;

// Measured with `CompanionSpot::distance`, not in whole tiles.
constexpr double bedsideReach = 2.5;

Spot tileCentre(std::string id, Tile tile, std::optional<Facing> facing) {
  return Spot{std::move(id), static_cast<double>(tile.column) + 0.5, static_cast<double>(tile.row) + 0.5, {}, {}, facing, false};
}

bool standsFree(const CompanionFloor& floor, const Spot& spot) {
  // Looks only at standing pieces, so a kept tile passes here, although `nearestFree` skips it.
  const Tile tile = CompanionFloor::tile(spot);
  return floor.grid().contains(tile) && !floor.standing().count(tile);
}

// The free tile (nothing standing, not kept) nearest `to`, scanning rows
// then columns so that the first of equals is the smaller row, then column;
// candidates farther than `limit` are skipped.
std::optional<Spot> nearestFree(const CompanionFloor& floor, const Spot& to, const std::string& id, double limit) {
  std::optional<Spot> best;
  double bestDistance = 0;
  const RoomGrid& grid = floor.grid();
  for (int64_t row = 0; row < grid.rows; ++row) {
    for (int64_t column = 0; column < grid.columns; ++column) {
      const Tile tile{column, row};
      if (floor.standing().count(tile) || floor.kept().count(tile)) continue;
      Spot candidate = tileCentre(id, tile, to.facing);
      const double distance = candidate.distance(to);
      if (distance > limit) continue;
      if (!best || distance < bestDistance) {
        best = std::move(candidate);
        bestDistance = distance;
      }
    }
  }
  return best;
}

}  // namespace

const Spot& ResidentPlace::seat() {
  static const Spot spot{"seat", 3.4, 3.6, {}, {"floor-cushion"}, Facing::frontLeft, false};
  return spot;
}

// The order is the order of preference in `seat`, and `seatSpot` treats the first entry
// differently, so moving entries changes both.
const std::vector<ResidentPlace::Seating>& ResidentPlace::seating() {
  static const std::vector<Seating> list = {{"floor-cushion", "seat"}, {"beanbag", "beanbag"}, {"armchair", "armchair"}};
  return list;
}

bool ResidentPlace::isSeat(std::string_view spotID) {
  for (const Seating& entry : seating()) {
    if (entry.spot == spotID) return true;
  }
  return spotID == Spot::front().id || spotID == "floor";
}

Spot ResidentPlace::spot(ResidentMood mood, const Floor& floor, bool atTea) {
  if (atTea) return seat(floor);
  switch (mood) {
    case ResidentMood::alert:
    case ResidentMood::atWork: return desk(floor);
    case ResidentMood::atRest: return seat(floor);
    // Without a bed spot, or with no free tile within `bedsideReach` of it, the sleeper goes to
    // the desk.
    case ResidentMood::asleep: return bedside(floor).value_or(desk(floor));
  }
  return desk(floor);
}

Spot ResidentPlace::spot(ResidentMood mood, const Spot::PieceIDs& unlocked, bool atTea) {
  return spot(mood, Floor::standard(unlocked), atTea);
}

Spot ResidentPlace::seat(const Floor& floor) {
  for (const Seating& entry : seating()) {
    if (auto spot = seatSpot(entry.pieceID, floor)) return *spot;
  }
  const Spot& front = Spot::front();
  if (standsFree(floor, front)) return front;
  // The id "floor" is one `isSeat` knows, so the keeper rests here as on a seat. If the whole room
  // is full, the front spot is used although something stands there.
  if (auto free = nearestFree(floor, front, "floor", INFINITY)) return *free;
  return front;
}

Spot ResidentPlace::desk(const Floor& floor) { return floor.desk().value_or(Spot::laptop()); }

std::optional<Spot> ResidentPlace::bedside(const Floor& floor) {
  const std::optional<Spot> bedside = floor.spot(Spot::bedside(), "bed");
  if (!bedside) return std::nullopt;
  if (standsFree(floor, *bedside)) return bedside;
  return nearestFree(floor, *bedside, bedside->id, bedsideReach);
}

std::optional<Spot> ResidentPlace::seatSpot(std::string_view pieceID, const Floor& floor) {
  const auto& list = seating();
  // The first entry has a fixed spot of its own, which the floor resolves; the others are worked
  // out from their placement below.
  if (pieceID == list.front().pieceID) return floor.spot(seat(), pieceID);
  for (const Seating& entry : list) {
    if (entry.pieceID != pieceID) continue;
    const auto placed = floor.placements().find(pieceID);
    if (placed == floor.placements().end()) return std::nullopt;
    const RoomPlacement& placement = placed->second;
    if (placement.layer != RoomPlacement::Layer::object) return std::nullopt;
    // A seat turned away from the front is not offered, so `seat` moves on to the next kind.
    if (placement.facing && !facing::isFront(*placement.facing)) return std::nullopt;
    // A piece without a facing counts as facing front left.
    const Facing facing = !placement.facing || facing::pointsLeft(*placement.facing) ? Facing::frontLeft : Facing::frontRight;
    // An armchair placed at column 4, row 2 puts the keeper at (4.4, 2.6), a little off the tile's
    // centre.
    return Spot{entry.spot, static_cast<double>(placement.column) + 0.4, static_cast<double>(placement.row) + 0.6,
                {}, {entry.pieceID}, facing, false};
  }
  return std::nullopt;
}

std::optional<std::string> ResidentPlace::piece(const Spot& spot) {
  if (spot.id == Spot::laptop().id) return std::string(WorkArea::pieceID);
  for (const Seating& entry : seating()) {
    if (entry.spot == spot.id) return entry.pieceID;
  }
  return std::nullopt;
}

ResidentPlace::Pose ResidentPlace::pose(ResidentMood mood, const Spot& spot, bool atTea) {
  if (atTea) return Pose::idle;
  // On a seat only alert shows; even asleep gives idle there, not sleep.
  if (isSeat(spot.id)) return mood == ResidentMood::alert ? Pose::happy : Pose::idle;
  return residentMood::pose(mood);
}

ResidentPlace::Pose ResidentPlace::shown(Pose pose, const Spot& spot, const Floor& floor) {
  // Needs the piece to be placed: at the laptop spot of a room without one, the work pose stays.
  if (pose == Pose::work && spot.id == Spot::laptop().id && floor.has(WorkArea::pieceID)) return Pose::idle;
  return pose;
}

double ResidentPlace::walkTime(double distance) {
  if (std::isnan(distance)) return shortestWalk;
  // A distance of 0 still takes `shortestWalk`, and very long ones are cut at `longestWalk`.
  return std::fmin(longestWalk, std::fmax(shortestWalk, distance / walkingSpeed));
}

}  // namespace vessamire
