/*
 * Turns typed text and held keys into commands and steps, and works out which neighbouring piece
 * the keeper uses and where it stays afterwards. `command` and `heading` read the input, `faced`
 * searches the tiles around the keeper with the help of `use`, and `rest` turns the chosen piece
 * into a spot and a pose through ResidentPlace. `Control` holds the time of the last key, so
 * `input` has to be called for every key or `handBack` counts from an older one.
 */
#include "Resident/ResidentWalk.h"

#include <cmath>
#include <vector>

#include "Foundation/Saturating.h"
#include "Resident/ResidentPlace.h"

namespace vessamire {

namespace {

using Heading = ResidentHeading;

int sign(int64_t value) { return (value > 0) - (value < 0); }

Heading stepOf(ResidentKey key) {
  switch (key) {
    case ResidentKey::up: return {-1, -1};
    case ResidentKey::down: return {1, 1};
    case ResidentKey::left: return {-1, 1};
    case ResidentKey::right: return {1, -1};
  }
  return {};
}

}  // namespace

std::optional<Time> ResidentWalk::Control::deadline() const {
  if (!lastInput) return std::nullopt;
  return *lastInput + idleLimit;
}

bool ResidentWalk::Control::handBack(Time now) {
  if (!lastInput) return false;
  // The limit itself counts as passed: a last key at 100 hands back at 120. Clearing `lastInput`
  // makes the next call return false, so the handover is reported once.
  if (!(*lastInput + idleLimit <= now)) return false;
  lastInput.reset();
  return true;
}

std::optional<ResidentCommand> ResidentWalk::command(std::string_view characters) {
  struct Binding {
    std::string_view characters;
    std::optional<Key> key;  // none: use
  };
  // Texts are compared byte for byte, so both letter cases need their own entry.
  static constexpr Binding bindings[] = {
      {"w", Key::up},    {"W", Key::up},    {"\xEF\x9C\x80", Key::up},
      {"s", Key::down},  {"S", Key::down},  {"\xEF\x9C\x81", Key::down},
      {"a", Key::left},  {"A", Key::left},  {"\xEF\x9C\x82", Key::left},
      {"d", Key::right}, {"D", Key::right}, {"\xEF\x9C\x83", Key::right},
      {" ", std::nullopt}, {"\r", std::nullopt}, {"\x03", std::nullopt},
  };
  for (const Binding& binding : bindings) {
    if (binding.characters != characters) continue;
    if (binding.key) return Command::move(*binding.key);
    return Command::use();
  }
  return std::nullopt;
}

std::optional<ResidentHeading> ResidentWalk::heading(std::span<const Key> holding) {
  // Key values index this array, so they must stay below 4.
  bool held[4] = {false, false, false, false};
  for (Key key : holding) held[static_cast<size_t>(key)] = true;
  int column = 0;
  int row = 0;
  for (Key key : allCases<Key>()) {
    if (!held[static_cast<size_t>(key)]) continue;
    column += stepOf(key).column;
    row += stepOf(key).row;
  }
  if (column == 0 && row == 0) return std::nullopt;
  // Up and right sum to (0, −2), which becomes (0, −1), a step along the grid. Up, left and right
  // sum to (−1, −1), plain up, because left and right cancel.
  return Heading{sign(column), sign(row)};
}

std::optional<Facing> ResidentWalk::facing(Heading heading) {
  // Column minus row measures the way across the screen: left (−1, 1) gives −2, up (−1, −1) gives
  // 0, and the grid step (0, −1) gives 1, so it turns right.
  const int across = heading.column - heading.row;
  if (across < 0) return Facing::frontLeft;
  if (across > 0) return Facing::frontRight;
  return std::nullopt;
}

const std::set<std::string, std::less<>>& ResidentWalk::standBeside() {
  static const std::set<std::string, std::less<>> ids = {"bookshelf", "small-bookcase", "record-player", "wood-stove"};
  return ids;
}

std::optional<ResidentWalk::Use> ResidentWalk::use(std::string_view pieceID) {
  for (const ResidentPlace::Seating& seating : ResidentPlace::seating()) {
    if (seating.pieceID == pieceID) return Use::sit;
  }
  if (pieceID == "bed") return Use::sleep;
  if (pieceID == WorkArea::pieceID) return Use::work;
  if (standBeside().count(pieceID)) return Use::stand;
  return std::nullopt;
}

std::optional<ResidentWalk::Target> ResidentWalk::faced(Tile from, std::optional<Heading> heading, const CompanionFloor& floor,
                                                       bool scrollsWaiting) {
  std::vector<Heading> look;
  // Skipping a step already listed keeps its earlier place, so the heading stays first when the
  // full list is added later. Heading (1, −1) looks at (1, −1), then (1, 0), then (0, −1).
  const auto add = [&look](Heading step) {
    for (const Heading& listed : look) {
      if (listed == step) return;
    }
    look.push_back(step);
  };
  if (heading) {
    add(*heading);
    // Splitting a step along the grid would add (0, 0), the keeper's own tile.
    if (!heading->isAlongGrid()) {
      add({heading->column, 0});
      add({0, heading->row});
    }
  }
  for (const Heading& step : Heading::all()) add(step);

  const Ground ground(floor);
  for (const Heading& step : look) {
    const Tile next = step.from(from);
    if (scrollsWaiting && ground.tray() == next) return Target::tray();
    const auto piece = ground.pieces().find(next);
    // A piece without a use does not end the search; the next tile in the look order is tried.
    if (piece != ground.pieces().end() && use(piece->second)) return Target::piece(piece->second);
  }
  return std::nullopt;
}

std::optional<ResidentWalk::Rest> ResidentWalk::rest(std::string_view pieceID, Tile from, const CompanionFloor& floor) {
  const std::optional<Use> how = use(pieceID);
  if (!how) return std::nullopt;
  const auto placed = floor.placements().find(pieceID);
  if (placed == floor.placements().end()) return std::nullopt;

  // A case that breaks instead of returning ends in the standing result below, so a placed seat
  // without a seat spot still gives a rest.
  switch (*how) {
    case Use::sit:
      if (auto seat = ResidentPlace::seatSpot(pieceID, floor)) return Rest{*seat, Pose::idle};
      break;
    case Use::sleep:
      if (auto bedside = ResidentPlace::bedside(floor)) return Rest{*bedside, Pose::sleep};
      break;
    case Use::work: {
      const Spot desk = ResidentPlace::desk(floor);
      return Rest{desk, ResidentPlace::shown(Pose::work, desk, floor)};
    }
    case Use::stand: break;
  }
  // Stay on the tile, turned toward the piece.
  const RoomPlacement& piece = placed->second;
  // Saturating subtraction keeps far-apart coordinates from overflowing before only the sign is
  // taken. From (3, 4) a piece at (5, 2) gives (1, −1), front-right; a piece straight up or down
  // the screen gives no facing.
  const Heading toward{sign(saturating::subtract(piece.column, from.column)), sign(saturating::subtract(piece.row, from.row))};
  return Rest{middle(from, facing(toward)), Pose::idle};
}

CompanionSpot ResidentWalk::middle(Tile tile, std::optional<Facing> facing) {
  std::string id = "walk-";
  id += std::to_string(tile.column);
  id += '-';
  id += std::to_string(tile.row);
  return Spot{std::move(id), static_cast<double>(tile.column) + 0.5, static_cast<double>(tile.row) + 0.5, {}, {}, facing, false};
}

double ResidentWalk::stepTime(double distance) {
  if (std::isnan(distance)) return 1 / speed;
  // The minimum of 1 keeps the time above zero even for no movement: 0 takes 1/120 second, 240
  // takes 2 seconds.
  return std::fmax(distance, 1) / speed;
}

}  // namespace vessamire
