/*
 * Covers the engine calls that work on more than one activity: making a starter state, repairing
 * and awarding in reconcile, and deriving the room, a moment or the next achievement. The engine
 * supplies the catalogues, and the state is plain data that grant and reconcile change in place.
 * The reconcile tests first make a valid state and then alter it by hand, so that the call has one
 * known thing to put right.
 */
#include <gtest/gtest.h>

#include "Offerings/OfferingEngine.h"
#include "Unlocks/RoomArrangement.h"
#include "UnlockEngineTestSupport.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace unlockEngineRoomTests {

using namespace unlockstest;
using Condition = Achievement::Condition;
using Metric = Achievement::Metric;
using Layer = RoomPlacement::Layer;

// A starter state comes with one achievement already earned and its three pieces placed. Without
// an install time there is no date to give it, so distantPast stands in; with one, as further
// down, the achievement and the offerings take that time instead.
TEST(UnlockEngineStarter, WithoutInstallTimeEarnsWhatHoldsAtTheDistantPast) {
  const UnlockEngine engine = standardEngine();
  const VessamireState state = engine.starterState(std::nullopt);
  EXPECT_FALSE(state.installedAt);
  ASSERT_EQ(state.achievements.size(), 1u);
  EXPECT_EQ(state.achievements[0], (EarnedAchievement{"moving-in", TimeBase::distantPast, "Welcome home", false}));
  EXPECT_EQ(state.unlockedPieceIDs(), (std::vector<std::string>{"mat", "laptop", "treasure-chest"}));
  EXPECT_EQ(state.offerings, OfferingEngine::newState(std::nullopt, 0));
  EXPECT_EQ(state.stats, Stats());
  EXPECT_TRUE(state.countedMilestones.empty());
  EXPECT_FALSE(state.ledger);
  EXPECT_FALSE(state.countedThrough);

  const VessamireState installed = engine.starterState(at("2026-03-01T09:00:00Z"));
  EXPECT_EQ(installed.installedAt, at("2026-03-01T09:00:00Z"));
  EXPECT_EQ(installed.achievements[0].earnedAt, at("2026-03-01T09:00:00Z"));
  EXPECT_EQ(installed.offerings, OfferingEngine::newState(at("2026-03-01T09:00:00Z"), 0));
}

TEST(UnlockEngineReconcile, PutsBackTheMissingPieceOfAnEarnedAchievement) {
  const UnlockEngine engine = standardEngine();
  VessamireState state = engine.starterState(at("2026-03-01T09:00:00Z"));
  ASSERT_TRUE(engine.grant("ship-it", state, at("2026-03-01T10:00:00Z")));
  // Removes the piece but leaves ship-it among the achievements, so the repair has to come from
  // the earned entry and not from a new award.
  std::erase_if(state.pieces, [](const auto& placed) { return placed.pieceID == "bed"; });
  const auto placed = engine.reconcile(state, at("2026-03-02T09:00:00Z"));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].id, "bed");
  EXPECT_EQ(state.placement("bed"), PieceCatalogue::standard().piece("bed")->placement);
}

TEST(UnlockEngineReconcile, AwardsWhatIsDueAtNowAndIsIdempotent) {
  const UnlockEngine engine = standardEngine();
  VessamireState state = engine.starterState(at("2026-03-01T09:00:00Z"));
  // Raised directly, with no activity behind it, so the award has no date of its own and takes the
  // time passed to reconcile.
  state.stats.researchRuns = 5;
  const auto placed = engine.reconcile(state, at("2026-03-02T09:00:00Z"));
  std::vector<std::string> ids;
  for (const Piece& piece : placed) ids.push_back(piece.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"book-stack", "small-bookcase"}));
  EXPECT_EQ(state.earned("scholar")->earnedAt, at("2026-03-02T09:00:00Z"));
  EXPECT_EQ(state.earned("scholar")->detail, "Five research runs");

  const VessamireState settled = state;
  EXPECT_TRUE(engine.reconcile(state, at("2026-03-03T09:00:00Z")).empty());
  EXPECT_EQ(state, settled);
}

TEST(UnlockEngineReconcile, SettlesTheRoomBeforeAwarding) {
  const UnlockEngine engine = standardEngine();
  VessamireState state = engine.starterState(at("2026-03-01T09:00:00Z"));
  // Moved by some older version without being arranged by hand: settling
  // sends it home.
  RoomPlacement elsewhere = PieceCatalogue::standard().piece("mat")->placement;
  elsewhere.column += 1;
  state.placed("mat")->placement = elsewhere;
  (void)engine.reconcile(state, at("2026-03-02T09:00:00Z"));
  EXPECT_EQ(state.placement("mat"), PieceCatalogue::standard().piece("mat")->placement);
}

Piece piece(std::string id, RoomPlacement home) {
  return Piece{id, id, Piece::Category::decor, SpriteOrientation::none(), home};
}

// Depth is column plus row. The rug leads as a floor piece; frame-near has depth 1; frame-far,
// chair-b and chair-a all have depth 3, so the wall piece goes first and the chairs follow by row,
// 1 before 2.
TEST(UnlockEngineRoom, FloorFirstThenDepthWallBeforeObjectThenRow) {
  const RoomPlacement rugHome{0, 0, Layer::floor, std::nullopt};
  const PieceCatalogue catalogue{"default",
                                 {6, 6},
                                 {piece("chair-a", {1, 2, Layer::object, std::nullopt}),
                                  piece("chair-b", {2, 1, Layer::object, std::nullopt}),
                                  piece("frame-far", {0, 3, Layer::wall, std::nullopt}),
                                  piece("frame-near", {0, 1, Layer::wall, std::nullopt}), piece("rug", rugHome)}};
  const UnlockEngine engine(catalogue, AchievementCatalogue{}, utcCalendar());
  VessamireState state;
  for (const Piece& each : catalogue.pieces) state.pieces.push_back({each.id, each.placement, false});
  // The rug lies far forward, yet floor pieces come first.
  state.placed("rug")->placement = {5, 5, Layer::floor, std::nullopt};
  // A placed piece the catalogue doesn't know is left out of the room, as the five expected ids
  // show.
  state.pieces.push_back({"unknown", {0, 0, Layer::object, std::nullopt}, false});

  std::vector<std::string> order;
  for (const RoomItem& item : engine.room(state)) order.push_back(item.piece.id);
  EXPECT_EQ(order, (std::vector<std::string>{"rug", "frame-near", "frame-far", "chair-b", "chair-a"}));
  // An item joins two sources: its placement comes from the state, while its piece is the
  // catalogue entry and keeps the home position.
  EXPECT_EQ(engine.room(state)[0].placement, (RoomPlacement{5, 5, Layer::floor, std::nullopt}));
  EXPECT_EQ(engine.room(state)[0].piece.placement, rugHome);
}

TEST(UnlockEngineMoment, RebuildsFromTheCatalogueOrIsNone) {
  const UnlockEngine engine = standardEngine();
  const EarnedAchievement earned{"moving-in", 12, "Welcome home, to x", true};
  // Title, size and pieces come from the catalogue; detail, time and the away flag come from the
  // earned entry. An id with no catalogue entry gives no moment.
  EXPECT_EQ(engine.moment(earned), (AchievementMoment{"moving-in", "Moving In", "Welcome home, to x", AchievementSize::big,
                                                      {"mat", "laptop", "treasure-chest"}, 12, true}));
  EXPECT_FALSE(engine.moment(EarnedAchievement{"retired", 12, "x", false}));
}

// pushes at 4 of 5 and research at 8 of 10 both stand at 0.8, and pushes is listed first. hidden
// would stand at 4 of 6, below both, so its skipping shows at the end, when the other measured
// ones are earned and nothing is left to suggest.
TEST(UnlockEngineNext, SkipsSecretAndUnmeasuredAndPrefersTheEarlierOnEqualFractions) {
  const UnlockEngine engine = engineWith({
      achievement("flagged", Condition::flag(Achievement::Flag::lateNight)),
      achievement("hidden", Condition::atLeast(6, Metric::pushes), {}, false, true),
      achievement("pushes", Condition::atLeast(5, Metric::pushes)),
      achievement("research", Condition::atLeast(10, Metric::researchRuns)),
      achievement("sessions", Condition::atLeast(10, Metric::sessions)),
  });
  VessamireState state;
  state.stats.pushes = 4;
  state.stats.researchRuns = 8;
  state.stats.sessions = 1;
  const auto next = engine.nextAchievement(state);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->achievement.id, "pushes");
  EXPECT_EQ(next->progress, (Achievement::Progress{Metric::pushes, 4, 5}));
  EXPECT_EQ(next->description(), "Title pushes, 4 of 5 pushes");

  // 9 of 10 is 0.9 and now beats 0.8, so list order no longer decides.
  state.stats.researchRuns = 9;
  EXPECT_EQ(engine.nextAchievement(state)->achievement.id, "research");
  state.achievements = {{"pushes", 0, "", false}, {"research", 0, "", false}, {"sessions", 0, "", false}};
  EXPECT_FALSE(engine.nextAchievement(state));
}

}  // namespace unlockEngineRoomTests
}  // namespace
}  // namespace vessamire
