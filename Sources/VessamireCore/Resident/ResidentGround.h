// The floor the keeper walks on, tile by tile: which tiles are blocked,
// which carry a seat (the tile of a piece the keeper steps onto to use it),
// which piece stands on each tile, and the desk tray's tile. Built from a
// companion floor, or drawn directly (tests draw rooms as text).
//
// Searches are uniform-cost over the eight neighbours of a tile, costed by
// the distance between tile centres as drawn on the isometric floor (1 for
// a step straight up or down the screen, about 1.118 along the grid, 2
// straight across), with 100 more for entering a seat, so that a walk
// crosses a seat only when nothing else gets through. Diagonal steps never
// cut a corner between two blocked tiles. Rooms are a few tiles wide, so the
// search picks its next tile by scanning the open ones instead of keeping a
// priority queue; every tie is broken by cost, then row, then column, never
// by the order of a container.
//
//   ResidentGround ground(floor);
//   for (RoomTile step : ground.path(keeperTile, target)) walkTo(step);
//
// Path lists never hold the start tile: they are the tiles to walk through,
// in order, ending on the destination.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Resident/CompanionFloor.h"
#include "Resident/ResidentHeading.h"
#include "Scene/RoomGrid.h"

namespace vessamire {

class ResidentGround {
 public:
  using Tile = RoomTile;
  using Heading = ResidentHeading;
  using Move = ResidentMove;
  using Seats = std::map<Tile, std::string>;   // tile → piece id of the seat on it
  using Pieces = std::map<Tile, std::string>;  // tile → piece id standing on it

  // How the keeper treats a piece's tiles: walks over them, steps onto them
  // to use the piece, or goes around them.
  enum class Footing { walkable, usable, solid };

  // One tile reached by a search: its cost from the start and the tile it
  // was reached from (none for the start).
  struct Reached {
    double cost = 0;
    std::optional<Tile> previous;
    friend bool operator==(const Reached&, const Reached&) = default;
  };
  using ReachMap = std::map<Tile, Reached>;

  struct Beside {
    std::vector<Tile> path;
    Tile end;
    friend bool operator==(const Beside&, const Beside&) = default;
  };

  static constexpr double seatPenalty = 100;

  // Seats on blocked tiles are dropped.
  ResidentGround(RoomGrid grid, std::set<Tile> blocked, Seats seats, Pieces pieces, std::optional<Tile> tray);
  // From the floor's object-layer pieces (in piece id order), each covering
  // its footprint or its own tile: solid pieces block their tiles, usable
  // ones make them seats (the first seat on a tile stays), walkable ones do
  // nothing; `pieces` keeps the last solid piece on a tile, else the first
  // one. Kept tiles that are not seats are blocked, and so is the desk
  // tray's tile when a laptop is placed.
  explicit ResidentGround(const CompanionFloor& floor);

  // "mat", "wall-art", "poster", "string-lights" are walkable; the seating
  // pieces, "bed" and "laptop" usable; every other id solid.
  static Footing footing(std::string_view pieceID);

  const RoomGrid& grid() const { return grid_; }
  const std::set<Tile>& blocked() const { return blocked_; }
  const Seats& seats() const { return seats_; }
  const Pieces& pieces() const { return pieces_; }
  const std::optional<Tile>& tray() const { return tray_; }

  bool contains(Tile tile) const { return grid_.contains(tile); }
  // Inside the grid and not blocked.
  bool canEnter(Tile tile) const { return contains(tile) && !blocked_.count(tile); }
  // Enterable and without a seat.
  bool isOpen(Tile tile) const { return canEnter(tile) && !seats_.count(tile); }
  // The next tile is enterable, and a diagonal step either starts or ends on
  // a seat or has one of its two corner tiles unblocked.
  bool canStep(Tile from, Heading heading) const;

  // One step by the keyboard: onto the next tile (using its seat, if any);
  // for a refused diagonal a slide along the column step, else the row step
  // (a plain tile before a seat); none when nothing is enterable.
  [[nodiscard]] std::optional<Move> move(Tile from, Heading toward) const;

  // Every tile reachable from `from` with its cheapest cost. Without
  // `crossingSeats` seats are reached but not walked through.
  [[nodiscard]] ReachMap reach(Tile from, bool crossingSeats) const;
  [[nodiscard]] std::set<Tile> reachable(Tile from, bool crossingSeats) const;
  // The tiles from the start (left out) to `tile`; empty when `tile` is not
  // in the map or is the start.
  static std::vector<Tile> unwind(const ReachMap& map, Tile tile);

  // A walk to `to`; when it cannot be reached or entered, a walk to the
  // reached open tile nearest it (lower cost, then row, then column on a
  // tie), which is empty when the start is nearest.
  [[nodiscard]] std::vector<Tile> path(Tile from, Tile to) const;
  // A walk onto the cheapest reachable seat of the piece: empty when already
  // on one, none when no seat of it is reached.
  [[nodiscard]] std::optional<std::vector<Tile>> pathOnto(std::string_view pieceID, Tile from) const;
  // A walk to the cheapest open neighbour of `target` (the earlier heading
  // of `Heading::all` on a tie): no walk when already on or beside it, none
  // when no open neighbour is reached.
  [[nodiscard]] std::optional<Beside> pathBeside(Tile target, Tile from) const;

  friend bool operator==(const ResidentGround&, const ResidentGround&) = default;

 private:
  bool isSeat(Tile tile) const { return seats_.count(tile) > 0; }

  RoomGrid grid_;
  std::set<Tile> blocked_;
  Seats seats_;
  Pieces pieces_;
  std::optional<Tile> tray_;
};

}  // namespace vessamire
