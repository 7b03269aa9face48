// Where the keeper is for its mood and which pose it shows there: at the
// desk while agents work or wait, on a seat while they rest and during tea,
// at the bedside when nothing runs. Seats are tried in order of preference
// (floor cushion, beanbag, armchair), then the "front" spot, then the free
// tile nearest it. Also how long a walk between two places lasts.
//
// Pure functions of their arguments; the tables are built once on first
// use. Every choice among equals is decided by row, then column.
//
//   const CompanionSpot spot = ResidentPlace::spot(mood, floor, atTea);
//   const auto pose = ResidentPlace::shown(ResidentPlace::pose(mood, spot, atTea), spot, floor);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/AgentCompanion.h"
#include "Resident/CompanionFloor.h"
#include "Resident/CompanionSpot.h"
#include "Resident/ResidentMood.h"

namespace vessamire {

struct ResidentPlace {
  using Spot = CompanionSpot;
  using Floor = CompanionFloor;
  using Pose = AgentCompanionPose;

  struct Seating {
    std::string pieceID;
    std::string spot;  // the id of the seat spot on that piece
  };

  // The floor cushion's spot: "seat" at (3.4, 3.6), requiring the cushion,
  // facing front-left.
  static const Spot& seat();
  // Seating pieces in order of preference: floor cushion ("seat"), beanbag,
  // armchair.
  static const std::vector<Seating>& seating();
  // Spot ids on which the keeper counts as seated: the seating spots,
  // "front", and "floor" (the free-floor fallback of `seat(on)`).
  static bool isSeat(std::string_view spotID);

  static constexpr double walkingSpeed = 36;  // distance per second
  static constexpr double shortestWalk = 0.45;  // seconds
  static constexpr double longestWalk = 1.6;    // seconds

  // The keeper's spot for a mood: a seat at tea whatever the mood; the desk
  // while alert or at work; a seat at rest; the bedside when asleep, or the
  // desk without one.
  static Spot spot(ResidentMood mood, const Floor& floor, bool atTea);
  // The same in the standard room with the unlocked pieces.
  static Spot spot(ResidentMood mood, const Spot::PieceIDs& unlocked, bool atTea);

  // The first seating piece's seat spot; else "front" when its tile is in
  // the grid with nothing standing on it; else a "floor" spot at the centre
  // of the free tile (nothing standing, not kept) nearest "front", smaller
  // row then column on a tie; else "front" after all.
  static Spot seat(const Floor& floor);
  // The floor's desk, else the named "laptop" spot.
  static Spot desk(const Floor& floor);
  // The bedside spot following the bed when its tile is in the grid and
  // free of standing pieces, else the nearest free tile within 2.5 of it
  // (keeping its id and facing); none without a bed or such a tile.
  static std::optional<Spot> bedside(const Floor& floor);
  // The seat spot of one seating piece: the cushion's `seat()` following the
  // cushion; for the beanbag and armchair a spot at (column + 0.4, row + 0.6)
  // of the piece, which must stand on the object layer with no facing or a
  // front one, facing front-left unless the piece points right. None for
  // any other piece, or one not placed so.
  static std::optional<Spot> seatSpot(std::string_view pieceID, const Floor& floor);
  // The piece the keeper uses at a spot: "laptop" at the laptop spot, the
  // seating piece of a seat spot; none elsewhere.
  static std::optional<std::string> piece(const Spot& spot);

  // Idle at tea; on a seat happy when alert, else idle; elsewhere the mood's
  // own pose.
  static Pose pose(ResidentMood mood, const Spot& spot, bool atTea);
  // The pose drawn: working at the laptop spot is drawn idle when the floor
  // has a work area (the desk art shows the typing); anything else as given.
  static Pose shown(Pose pose, const Spot& spot, const Floor& floor);
  // distance / `walkingSpeed`, held within 0.45 … 1.6 seconds (NaN gives the
  // shortest walk).
  static double walkTime(double distance);
};

}  // namespace vessamire
