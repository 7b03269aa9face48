// The persisted root of the game layer, a plain value: the counters, the
// earned achievements, the pieces standing in the room, the milestone
// activities already counted, the milestone ledger, the offering economy and
// the desk. Copying it copies everything, so engines take a copy, change it
// and hand it back. It reads no clock, file or environment.
//
// A default-made state has no install time and the fresh offering state of
// none: `OfferingEngine::newState(std::nullopt, 0)`. `make` builds one from
// every field, giving it the fresh offering state of its install time when
// none is handed in.
//
// `pieces` keeps the order in which pieces entered the room. Before the
// state is settled it may list an id twice or ids no catalogue knows: the
// first entry with an id is the one that counts everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/DerivedValue.h"
#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Achievements/Achievement.h"
#include "Achievements/MilestoneLedger.h"
#include "Offerings/OfferingState.h"
#include "Scene/RoomGrid.h"
#include "Stats/Stats.h"
#include "Unlocks/Desk.h"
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
  // The counters of activity that happened before `installedAt`.
  Stats history;
  // Whether activity at `at` is history: before the game was installed.
  bool beforeInstallation(Time at) const { return installedAt && at < *installedAt; }
  // The counters an activity at `at` goes to.
  Stats& countersAt(Time at) { return beforeInstallation(at) ? history : stats; }
  const Stats& countersAt(Time at) const { return beforeInstallation(at) ? history : stats; }
  // The earned achievements, in the order they were earned.
  std::vector<EarnedAchievement> achievements;
  std::vector<PlacedPiece> pieces;
  // Activity id of every milestone already counted, with its time.
  std::map<std::string, Time, std::less<>> countedMilestones;
  // Milestone activities at or before it are no longer accepted.
  std::optional<Time> countedThrough;
  // The milestones by day, agent, project and session; none until the first
  // milestone is recorded (see MilestoneLedger::current).
  std::optional<MilestoneLedger> ledger;
  OfferingState offerings;
  Desk desk;

  // What the unlock engine's last award read (each metric, then each flag,
  // of `stats` and of `history`), so the next award looks only at the
  // achievements whose measures moved since. Never written; a state whose
  // earned achievements changed elsewhere is looked at whole.
  struct AwardedMeasures {
    static constexpr size_t count = 16;
    uint64_t engine = 0;  // the engine that read them; 0 for none yet
    size_t earned = 0;    // the earned achievements then
    std::array<int64_t, count> stats{};
    std::array<int64_t, count> history{};
    std::vector<bool> isEarned;  // by the engine's achievement index
  };
  DerivedValue<AwardedMeasures> awarded;

  // Every field; without an offering state, the fresh one of `installedAt`
  // and 0 milestones.
  static VessamireState make(std::optional<Time> installedAt, Stats stats, Stats history,
                             std::vector<EarnedAchievement> achievements, std::vector<PlacedPiece> pieces,
                             std::map<std::string, Time, std::less<>> countedMilestones,
                             std::optional<Time> countedThrough, std::optional<MilestoneLedger> ledger,
                             std::optional<OfferingState> offerings, Desk desk);

  // The offering state that leaving "offerings" out of the file stands for:
  // the fresh one of `installedAt` and the pushes, pull requests and research
  // runs of `stats` (their sum saturates).
  OfferingState freshOfferings() const;

  // The lifetime milestones of the counters: pushes, pull requests and
  // research runs of `stats`.
  MilestoneCounts progress() const;

  // The placement of the first entry of `pieces` with exactly this id.
  std::optional<RoomPlacement> placement(std::string_view pieceID) const;
  // The first entry with this id, for changing it in place; null when none.
  PlacedPiece* placed(std::string_view pieceID);
  const PlacedPiece* placed(std::string_view pieceID) const;
  bool isUnlocked(std::string_view pieceID) const { return placed(pieceID) != nullptr; }
  // The id of every placed piece, in `pieces` order.
  std::vector<std::string> unlockedPieceIDs() const;

  bool hasEarned(std::string_view achievementID) const;
  // The first earned achievement with that id; none when none.
  std::optional<EarnedAchievement> earned(std::string_view achievementID) const;

  friend bool operator==(const VessamireState&, const VessamireState&) = default;
};

// JSON: {"pieceID", "placement", "isArranged"}; "isArranged" is written only
// when true, and an absent or non-Boolean one reads as false.
template <>
struct JsonCoding<VessamireState::PlacedPiece> {
  static Json encode(const VessamireState::PlacedPiece& value);
  static VessamireState::PlacedPiece decode(const Json& value);
};

// JSON of the whole state, the `state` member of "vessamire.json": the
// field names as keys, dates as seconds since 2001. "installedAt",
// "countedThrough" and "ledger" are written only when set, "offerings" only
// when it differs from `freshOfferings()`, "desk" only with scrolls on it.
// Reading:
// - "stats" may be absent or null only when the legacy "progress" (texts to
//   integers) is there: its "codePushed", "pullRequestOpened" and
//   "researchPerformed" become the pushes, pull requests and research runs,
//   their sum (saturating) the tool calls, and one session when it is above 0;
// - "history" and "achievements" may be absent (empty);
// - "pieces" and "countedMilestones" are required;
// - "ledger", "offerings" and "desk" are read leniently: absent, null or
//   unreadable gives no ledger, `freshOfferings()` and an empty desk.
// Any other missing or ill-typed value fails the whole state.
template <>
struct JsonCoding<VessamireState> {
  static Json encode(const VessamireState& value);
  static VessamireState decode(const Json& value);
};

}  // namespace vessamire
