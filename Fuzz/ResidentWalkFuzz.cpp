// Reads a placed piece from arbitrary bytes, as the game state file holds
// it, stands it in the standard room with every other piece at home, and
// walks the keeper there: the ground, paths to every tile, onto every seat
// and beside every tile, what it faces and where it rests after using the
// piece. Nothing may crash or overflow whatever column and row the file
// held, and every path must be a walk of single steps over enterable tiles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "PlacedPieceInput.h"
#include "Resident/ResidentPlace.h"
#include "Resident/ResidentWalk.h"

namespace {
namespace residentWalkFuzz {

using namespace vessamire;

void checkWalk(const ResidentGround& ground, RoomTile from, const std::vector<RoomTile>& path) {
  RoomTile at = from;
  for (const RoomTile& step : path) {
    const int64_t dc = step.column - at.column;
    const int64_t dr = step.row - at.row;
    if (dc < -1 || dc > 1 || dr < -1 || dr > 1 || (dc == 0 && dr == 0)) std::abort();
    if (!ground.canEnter(step)) std::abort();
    at = step;
  }
}

}  // namespace residentWalkFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace residentWalkFuzz;
  const auto placed = fuzz::placedPiece(data, size);
  if (!placed) return 0;

  const CompanionFloor floor = fuzz::floorWith(*placed);
  const ResidentGround ground(floor);

  for (int64_t row = -1; row <= 5; ++row) {
    for (int64_t column = -1; column <= 5; ++column) {
      const RoomTile from{column, row};
      checkWalk(ground, from, ground.path(from, placed->placement.tile()));
      checkWalk(ground, from, ground.path(from, {4, 4}));
      if (auto onto = ground.pathOnto(placed->pieceID, from)) checkWalk(ground, from, *onto);
      if (auto beside = ground.pathBeside(placed->placement.tile(), from)) checkWalk(ground, from, beside->path);
      (void)ResidentWalk::faced(from, ResidentHeading{1, -1}, floor, true);
      (void)ResidentWalk::rest(placed->pieceID, from, floor);
    }
  }
  for (const ResidentHeading& heading : ResidentHeading::all()) (void)ground.move(placed->placement.tile(), heading);
  for (ResidentMood mood : allCases<ResidentMood>()) (void)ResidentPlace::spot(mood, floor, false);
  return 0;
}
