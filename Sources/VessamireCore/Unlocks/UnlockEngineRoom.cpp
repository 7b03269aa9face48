// The unlock engine's entry points besides counting: the starter state,
// reconciling a loaded state, the room listing, moments of earned
// achievements and the next achievement.
#include <algorithm>
#include <tuple>

#include "Foundation/StableOrder.h"
#include "Offerings/OfferingEngine.h"
#include "Unlocks/RoomArrangement.h"
#include "Unlocks/UnlockEngine.h"

namespace vessamire {

VessamireState UnlockEngine::starterState(std::optional<Time> installedAt) const {
  VessamireState state = VessamireState::make(installedAt, Stats(), Stats(), {}, {}, {}, std::nullopt, std::nullopt,
                                              OfferingEngine::newState(installedAt, 0), Desk());
  (void)award(state, installedAt.value_or(TimeBase::distantPast), nullptr, true);
  return state;
}

std::vector<Piece> UnlockEngine::reconcile(VessamireState& state, Time now) const {
  RoomArrangement::standardSettings(catalogue_).settle(state);
  std::vector<Piece> placed = award(state, now, nullptr, true).placed;
  // Restores pieces missing from the room, e.g. after the catalogue gave an
  // achievement earned long ago a new piece. Indexes, not references: placing
  // never adds achievements, but the loop should not depend on that.
  for (size_t i = 0; i < state.achievements.size(); ++i) {
    const Achievement* achievement = achievements_.achievement(state.achievements[i].id);
    if (!achievement) continue;
    std::vector<Piece> restored = place(achievement->pieceIDs, state);
    placed.insert(placed.end(), restored.begin(), restored.end());
  }
  return placed;
}

std::vector<RoomItem> UnlockEngine::room(const VessamireState& state) const {
  std::vector<RoomItem> items;
  items.reserve(state.pieces.size());
  for (const VessamireState::PlacedPiece& placed : state.pieces) {
    if (const Piece* piece = catalogue_.piece(placed.pieceID)) items.push_back(RoomItem{*piece, placed.placement});
  }
  using Layer = RoomPlacement::Layer;
  const auto key = [](const RoomItem& item) {
    const RoomPlacement& at = item.placement;
    // The layer by its rank (floor, wall, object), not its raw value.
    return std::make_tuple(at.layer != Layer::floor, at.depth(), layerRank(at.layer), at.row,
                           std::string_view(item.piece.id));
  };
  stableSort(items, [&](const RoomItem& a, const RoomItem& b) { return key(a) < key(b); });
  return items;
}

std::optional<AchievementMoment> UnlockEngine::moment(const EarnedAchievement& earned) const {
  const Achievement* achievement = achievements_.achievement(earned.id);
  if (!achievement) return std::nullopt;
  return AchievementMoment{achievement->id, achievement->title, earned.detail, achievement->size,
                           achievement->pieceIDs, earned.earnedAt, earned.whileYouWereAway};
}

std::optional<UnlockEngine::NextAchievement> UnlockEngine::nextAchievement(const VessamireState& state) const {
  const auto earnedCount = static_cast<int64_t>(state.achievements.size());
  std::optional<NextAchievement> best;
  double bestFraction = 0;
  for (const Achievement& achievement : achievements_.achievements) {
    if (achievement.isSecret || state.hasEarned(achievement.id)) continue;
    const auto progress = achievement.condition.progress(state.stats, earnedCount);
    if (!progress) continue;
    const double fraction = progress->fraction();
    if (!best || fraction > bestFraction) {
      best = NextAchievement{achievement, *progress};
      bestFraction = fraction;
    }
  }
  return best;
}

std::string UnlockEngine::NextAchievement::description() const {
  return achievement.title + ", " + progress.description();
}

}  // namespace vessamire
