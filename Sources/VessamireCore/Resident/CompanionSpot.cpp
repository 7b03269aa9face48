/*
 * Holds the table of named spots, builds single-tile spots with ids made from their coordinates,
 * and measures how far apart two spots look on the drawn floor. The named accessors read the table
 * by position, and the builders return fresh values.
 */
#include "Resident/CompanionSpot.h"

#include <cmath>
#include <utility>

namespace vessamire {

namespace {

CompanionSpot named(std::string_view id, double column, double row, CompanionSpot::PieceIDs beside,
                    CompanionSpot::PieceIDs required, std::optional<Facing> facing, bool isForMates = false) {
  return CompanionSpot{std::string(id), column, row, std::move(beside), std::move(required), facing, isForMates};
}

// The dash keeps the two numbers apart: tile (1, 12) gives "1-12" and tile (11, 2) gives "11-2",
// which would otherwise both read "112".
std::string tileName(std::string_view prefix, int64_t column, int64_t row) {
  std::string id(prefix);
  id += std::to_string(column);
  id += '-';
  id += std::to_string(row);
  return id;
}

double centre(int64_t coordinate) { return static_cast<double>(coordinate) + 0.5; }

}  // namespace

// Depth is halved, so equal grid steps differ in length. From (1.5, 1.5), going to (2.5, 2.5)
// measures 1, to (2.5, 1.5) about 1.12, and to (2.5, 0.5) 2.
double CompanionSpot::distance(const CompanionSpot& to) const {
  const double dx = (column - row) - (to.column - to.row);
  const double dy = ((column + row) - (to.column + to.row)) / 2;
  return std::sqrt(dx * dx + dy * dy);
}

// These indices must follow the order of the table in all(); reordering its rows would silently
// swap the named spots.
const CompanionSpot& CompanionSpot::laptop() { return all()[0]; }
const CompanionSpot& CompanionSpot::back() { return all()[1]; }
const CompanionSpot& CompanionSpot::right() { return all()[2]; }
const CompanionSpot& CompanionSpot::front() { return all()[3]; }
const CompanionSpot& CompanionSpot::nook() { return all()[4]; }
const CompanionSpot& CompanionSpot::bedside() { return all()[5]; }
const CompanionSpot& CompanionSpot::corner() { return all()[6]; }

const std::vector<CompanionSpot>& CompanionSpot::all() {
  // Built on the first call and kept for the whole run, so the references handed out by the
  // accessors stay valid.
  static const std::vector<CompanionSpot> spots = {
      named("laptop", 2.15, 2.75, {}, {"laptop"}, Facing::frontRight),
      named("back", 1.5, 1.5, {}, {}, Facing::frontRight),
      named("right", 4.5, 4.5, {}, {}, std::nullopt),
      named("front", 2.5, 3.5, {}, {}, std::nullopt),
      named("nook", 0.5, 1.5, {}, {}, Facing::frontRight),
      named("bedside", 1.3, 2.2, {"bed"}, {}, Facing::frontRight),
      named("corner", 4.84, 4.16, {}, {}, std::nullopt, true),
  };
  return spots;
}

CompanionSpot CompanionSpot::onTile(int64_t column, int64_t row) {
  const std::optional<Facing> facing = column == 0 ? std::optional(Facing::frontRight) : std::nullopt;
  return CompanionSpot{tileName("tile-", column, row), centre(column), centre(row), {}, {}, facing, false};
}

CompanionSpot CompanionSpot::perch(int64_t column, int64_t row) {
  return CompanionSpot{tileName("over-", column, row), centre(column), centre(row), {}, {}, std::nullopt, false};
}

}  // namespace vessamire
