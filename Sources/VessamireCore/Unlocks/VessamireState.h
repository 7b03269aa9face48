// The persisted game state, a plain value: copying it copies everything, so
// engines take a copy, change it and hand it back. Its JSON as a whole is
// written by the state store; the placed piece's own JSON is here.
//
// `pieces` keeps the order in which pieces entered the room. Before the
// state is settled it may list an id twice or ids no catalogue knows: the
// first entry with an id is the one that counts everywhere.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Achievements/MilestoneLedger.h"
#include "Scene/RoomGrid.h"
#include "Stats/Stats.h"
#include "Unlocks/MilestoneCounts.h"

namespace vessamire {

struct VessamireState {
  // One piece standing in the room. `isArranged` is true when the player or
  // an agent put it somewhere by hand rather than the room placing it.
  struct PlacedPiece {
    std::string pieceID;
    RoomPlacement placement;
    bool isArranged = false;

    friend bool operator==(const PlacedPiece&, const PlacedPiece&) = default;
  };

  // When the game layer was first set up; activity before it is history.
  std::optional<Time> installedAt;
  // The counters of activity from `installedAt` on.
  Stats stats;
  std::vector<PlacedPiece> pieces;
  // Activity id of every milestone already counted, with its time.
  std::map<std::string, Time, std::less<>> countedMilestones;
  // The milestones by day, agent, project and session; none until the first
  // milestone is recorded (see MilestoneLedger::current).
  std::optional<MilestoneLedger> ledger;

  // The lifetime milestones of the counters: pushes, pull requests and
  // research runs of `stats`.
  MilestoneCounts progress() const;

  // The placement of the first entry of `pieces` with exactly this id.
  std::optional<RoomPlacement> placement(std::string_view pieceID) const;
  // The first entry with this id, for changing it in place; null when none.
  PlacedPiece* placed(std::string_view pieceID);
  const PlacedPiece* placed(std::string_view pieceID) const;

  friend bool operator==(const VessamireState&, const VessamireState&) = default;
};

// JSON: {"pieceID", "placement", "isArranged"}; "isArranged" is written only
// when true, and an absent or non-Boolean one reads as false.
template <>
struct JsonCoding<VessamireState::PlacedPiece> {
  static Json encode(const VessamireState::PlacedPiece& value);
  static VessamireState::PlacedPiece decode(const Json& value);
};

}  // namespace vessamire
