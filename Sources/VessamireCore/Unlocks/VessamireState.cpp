/*
 * Builds a state from its parts, answers lookups by id over its earned achievements and placed
 * pieces, and converts a placed piece to and from JSON. Lookups scan the vectors from the front,
 * so the first entry with an id wins and cost grows with the list. The unlock engine relies on
 * them to avoid earning an achievement or placing a piece again.
 */
#include "Unlocks/VessamireState.h"

#include <algorithm>

#include "Foundation/JsonCoding.h"
#include "Foundation/Saturating.h"
#include "Offerings/OfferingEngine.h"

namespace vessamire {

VessamireState VessamireState::make(std::optional<Time> installedAt, Stats stats, Stats history,
                                   std::vector<EarnedAchievement> achievements, std::vector<PlacedPiece> pieces,
                                   std::map<std::string, Time, std::less<>> countedMilestones,
                                   std::optional<Time> countedThrough, std::optional<MilestoneLedger> ledger,
                                   std::optional<OfferingState> offerings, Desk desk) {
  // `awarded` is not filled in here: its engine number stays 0, which matches no engine since
  // their numbering starts at 1, so the first award looks at the whole catalogue.
  VessamireState state;
  state.installedAt = installedAt;
  state.stats = std::move(stats);
  state.history = std::move(history);
  state.achievements = std::move(achievements);
  state.pieces = std::move(pieces);
  state.countedMilestones = std::move(countedMilestones);
  state.countedThrough = countedThrough;
  state.ledger = std::move(ledger);
  state.offerings = offerings ? std::move(*offerings) : OfferingEngine::newState(installedAt, 0);
  state.desk = desk;
  return state;
}

OfferingState VessamireState::freshOfferings() const {
  // Counts `stats` alone, so milestones from before the installation add nothing: 3 pushes, 2 pull
  // requests and 1 research run give 6. Saturating sums stop at the limit, where plain signed
  // addition would overflow.
  const int64_t milestones =
      saturating::add(saturating::add(stats.pushes, stats.pullRequests), stats.researchRuns);
  return OfferingEngine::newState(installedAt, milestones);
}

// An id listed twice in `pieces` comes out twice.
std::vector<std::string> VessamireState::unlockedPieceIDs() const {
  std::vector<std::string> ids;
  ids.reserve(pieces.size());
  for (const auto& piece : pieces) ids.push_back(piece.pieceID);
  return ids;
}

bool VessamireState::hasEarned(std::string_view achievementID) const {
  return std::any_of(achievements.begin(), achievements.end(),
                     [&](const EarnedAchievement& achievement) { return achievement.id == achievementID; });
}

std::optional<EarnedAchievement> VessamireState::earned(std::string_view achievementID) const {
  for (const auto& achievement : achievements) {
    if (achievement.id == achievementID) return achievement;
  }
  return std::nullopt;
}

MilestoneCounts VessamireState::progress() const {
  return MilestoneCounts(stats.pushes, stats.pullRequests, stats.researchRuns);
}

std::optional<RoomPlacement> VessamireState::placement(std::string_view pieceID) const {
  if (const PlacedPiece* entry = placed(pieceID)) return entry->placement;
  return std::nullopt;
}

// The pointer leads into `pieces`, so adding or removing entries can leave it dangling; use it
// before the vector changes.
VessamireState::PlacedPiece* VessamireState::placed(std::string_view pieceID) {
  for (auto& entry : pieces) {
    if (entry.pieceID == pieceID) return &entry;
  }
  return nullptr;
}

const VessamireState::PlacedPiece* VessamireState::placed(std::string_view pieceID) const {
  for (const auto& entry : pieces) {
    if (entry.pieceID == pieceID) return &entry;
  }
  return nullptr;
}

Json JsonCoding<VessamireState::PlacedPiece>::encode(const VessamireState::PlacedPiece& value) {
  Json object = Json::object();
  json::put(object, "pieceID", value.pieceID);
  json::put(object, "placement", value.placement);
  if (value.isArranged) json::put(object, "isArranged", true);
  return object;
}

VessamireState::PlacedPiece JsonCoding<VessamireState::PlacedPiece>::decode(const Json& value) {
  VessamireState::PlacedPiece piece;
  piece.pieceID = json::required<std::string>(value, "pieceID");
  piece.placement = json::required<RoomPlacement>(value, "placement");
  // Falling back to false pairs with `encode`, which leaves the key out for pieces the room placed
  // itself.
  piece.isArranged = json::lenient<bool>(value, "isArranged").value_or(false);
  return piece;
}

}  // namespace vessamire
