// The rule engine of the game layer: counts each agent activity into the
// game state, remembers the milestones it counted so none is counted twice,
// files them in the milestone ledger, awards every achievement whose
// condition now holds and lands the furniture those achievements give. It is
// a plain value; every change goes to the state handed in, and what happened
// comes back as a `Result` (pop-up moments, earned achievements, new pieces).
//
//   const UnlockEngine engine(PieceCatalogue::standard(), AchievementCatalogue::standard(), calendar);
//   const auto result = engine.apply(activity, state, &session, now);
//   for (const auto& moment : result.moments) show(moment);
//
// A host's pass (Host/HostPass.h) hands it each activity the session
// registry applied, then OfferingEngine::apply what it earned.
//
// Guarantees: an ignored activity changes nothing; after a counted milestone
// `countedMilestones` holds at most `countedMilestoneLimit` entries, and a
// milestone at or before the horizon (`countedThrough`) is refused, so a
// forgotten id is never counted again; an activity dated more than a day
// after `now` is refused, so one clock far ahead cannot push the horizon out
// of reach. Ids the catalogues lack are skipped; nothing throws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Achievements/AchievementCatalogue.h"
#include "Achievements/AchievementMoment.h"
#include "Foundation/Calendar.h"
#include "Sessions/AgentActivity.h"
#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/RoomItem.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {

struct AgentSession;

class UnlockEngine {
 public:
  static constexpr int64_t defaultCountedMilestoneLimit = 2000;

  struct Timing {
    // Activities dated further than this after the present are refused.
    double futureTolerance;
    static const Timing standard;
  };

  enum class IgnoreReason { duplicate, tooOld, future };

  struct Result {
    // Ignored (with the reason) or counted.
    std::optional<IgnoreReason> ignored;
    std::vector<Achievement> earned;       // in earning order
    std::vector<Piece> newlyUnlocked;      // pieces that entered the room, in order
    std::vector<AchievementMoment> moments;  // one per earned achievement

    bool isCounted() const { return !ignored; }
    friend bool operator==(const Result&, const Result&) = default;
  };

  // The achievement the user is closest to, with how far they are.
  struct NextAchievement {
    Achievement achievement;
    Achievement::Progress progress;

    // The title, ", " and e.g. "3 of 10 pushes".
    std::string description() const;
    friend bool operator==(const NextAchievement&, const NextAchievement&) = default;
  };

  // A limit below 2 is kept as 1.
  UnlockEngine(PieceCatalogue catalogue, AchievementCatalogue achievements, Calendar calendar,
               int64_t countedMilestoneLimit = defaultCountedMilestoneLimit, Timing timing = Timing::standard);

  const PieceCatalogue& catalogue() const { return catalogue_; }
  const AchievementCatalogue& achievements() const { return achievements_; }
  const Calendar& calendar() const { return calendar_; }
  const TimeZone& timeZone() const { return calendar_.timeZone(); }
  int64_t countedMilestoneLimit() const { return countedMilestoneLimit_; }

  // Counts one activity. `session` is the session it belongs to when known
  // (null otherwise); `now` the present time.
  [[nodiscard]] Result apply(const AgentActivity& activity, VessamireState& state, const AgentSession* session,
                             Time now) const;

  // Earns one achievement whatever its condition, with its plain detail;
  // none (changing nothing) for an id already earned or unknown. Does not
  // award what the grant makes due.
  std::optional<AchievementMoment> grant(std::string_view achievementID, VessamireState& state, Time at) const;

  // Catalogue pieces not standing in the room, in catalogue order.
  std::vector<Piece> lockedPieces(const VessamireState& state) const;

  // A new installation's state: empty counters, the achievements that hold
  // on them earned at `installedAt` (the distant past without it) with
  // their pieces in the room.
  VessamireState starterState(std::optional<Time> installedAt) const;
  // Brings a loaded state up to date: the room settled, due achievements
  // awarded at `now`, missing pieces of earned achievements put back.
  // Returns the pieces it placed. Changes nothing on an up-to-date state.
  std::vector<Piece> reconcile(VessamireState& state, Time now) const;
  // The pieces of the room the catalogue knows: floor first, then by depth,
  // layer (wall before object), row and id.
  std::vector<RoomItem> room(const VessamireState& state) const;
  // The pop-up of an earned achievement; none when the catalogue lacks it.
  std::optional<AchievementMoment> moment(const EarnedAchievement& earned) const;
  // Of the unearned, not secret achievements with a counted measure, the one
  // with the largest fraction done (the earliest on ties); none when none.
  std::optional<NextAchievement> nextAchievement(const VessamireState& state) const;

 private:
  // What a detail text is decorated with, read only for what is earned:
  // most activities earn nothing.
  struct Context {
    const AgentActivity* activity = nullptr;  // the counted one, which outlives the award
    const Stats* counters = nullptr;          // that counted it
    const AgentSession* session = nullptr;    // its session, when known
  };
  struct Award {
    std::vector<Achievement> earned;
    std::vector<Piece> placed;
    std::vector<AchievementMoment> moments;
  };

  // Awards what holds; without `everything`, only among the achievements
  // whose measures moved since the state's last award by this engine.
  Award award(VessamireState& state, Time at, const Context* context, bool everything) const;
  static std::string detail(const Achievement& achievement, const Context* context);
  std::vector<Piece> place(const std::vector<std::string>& pieceIDs, VessamireState& state) const;
  void recordInLedger(Milestone milestone, const AgentActivity& activity, const AgentSession* session,
                      VessamireState& state) const;
  void forgetOldestCountedMilestones(VessamireState& state) const;

  PieceCatalogue catalogue_;
  AchievementCatalogue achievements_;
  Calendar calendar_;
  int64_t countedMilestoneLimit_;
  Timing timing_;
  // Per catalogue achievement, the measures its condition reads, as bits.
  std::vector<uint32_t> reads_;
  // By measure, the achievements whose condition reads it, ascending.
  std::array<std::vector<uint32_t>, VessamireState::AwardedMeasures::count> readers_;
  // Which engine's award a state last had; copies read the same catalogue.
  uint64_t identity_;
};

inline const UnlockEngine::Timing UnlockEngine::Timing::standard{86400};

}  // namespace vessamire
