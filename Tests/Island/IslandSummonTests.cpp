#include <gtest/gtest.h>

#include <limits>

#include "Island/IslandSummon.h"
#include "IslandPrinting.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace islandSummonTests {

using Spot = IslandSummon::Spot;
using Push = IslandSummon::Push;
constexpr auto none = std::nullopt;

// The laptop's island (top edge at 982) and a second display's (top at 1080).
const std::vector<Spot> spots = {{"A", Rect(636, 950, 240, 32)}, {"B", Rect(2372, 1055, 200, 25)}};
const Point atBTop{2472, 1080};

// One pointer event and what the summons looks like after it.
struct Step {
  Time now;
  Point pointer;
  double upward;
  std::optional<std::string> summoned;
  std::optional<Push> push;
  bool onIsland = false;
  bool click = false;  // a click right after the update
};

void run(IslandSummon& summon, const std::vector<Step>& steps, const std::optional<std::string>& placed = "A") {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    summon.update(step.pointer, step.upward, spots, step.onIsland, placed, step.now);
    if (step.click) summon.clicked();
    EXPECT_EQ(summon.summoned, step.summoned) << "step " << i;
    EXPECT_EQ(summon.push, step.push) << "step " << i;
  }
}

TEST(IslandSummon, SpotAreaAndEdge) {
  const Spot& b = spots[1];
  EXPECT_EQ(b.area(), Rect(2368, 1051, 208, 33));
  struct Row { Point point; bool inArea; bool pushed; };
  const Row table[] = {
      {{2472, 1080}, true, true},     {{2472, 1079}, true, true},    {{2472, 1078.5}, true, false},
      {{2372, 1083.9}, true, true},   {{2472, 1084}, false, false},  {{2368, 1080}, true, true},
      {{2367.9, 1080}, false, false}, {{2576, 1080}, false, false},  {{2575.9, 1080}, true, true},
      {{2472, 1060}, true, false},
  };
  for (const Row& row : table) {
    EXPECT_EQ(b.area().contains(row.point), row.inArea) << row.point.x << ", " << row.point.y;
    EXPECT_EQ(b.isPushed(row.point), row.pushed) << row.point.x << ", " << row.point.y;
  }
}

TEST(IslandSummon, PushReachingTheThresholdWithinTheWindowSummons) {
  IslandSummon summon;
  run(summon, {
      {10.0, atBTop, 50, none, Push{"B", 50, 10.0}},
      {10.3, atBTop, 50, none, Push{"B", 100, 10.0}},
      {10.8, atBTop, 30, "B", none},
  });
  EXPECT_EQ(summon.lastSpot, "B");
}

TEST(IslandSummon, PushPastTheWindowStartsOver) {
  IslandSummon summon;
  run(summon, {
      {10.0, atBTop, 50, none, Push{"B", 50, 10.0}},
      {10.3, atBTop, 50, none, Push{"B", 100, 10.0}},
      {10.9, atBTop, 30, none, Push{"B", 30, 10.9}},
  });
}

TEST(IslandSummon, NegativeAndUnusableUpwardAddNothing) {
  IslandSummon summon;
  run(summon, {
      {1.0, atBTop, -500, none, Push{"B", 0, 1.0}},
      {1.1, atBTop, std::numeric_limits<double>::quiet_NaN(), none, Push{"B", 0, 1.0}},
      {1.2, atBTop, 119.5, none, Push{"B", 119.5, 1.0}},
      {1.3, atBTop, 0.5, "B", none},
  });
}

TEST(IslandSummon, NoCountingAtThePlacedSpotOrBelowTheEdge) {
  IslandSummon summon;
  run(summon, {
      {1.0, atBTop, 50, none, Push{"B", 50, 1.0}},
      // At the spot where the island already is: never counts, drops the push.
      {1.1, {756, 982}, 500, none, none},
      {1.2, atBTop, 50, none, Push{"B", 50, 1.2}},
      // 1.5 points below the top edge, inside the area: does not count.
      {1.3, {2472, 1078.5}, 50, none, none},
      // 1 point below does.
      {1.4, {2472, 1079}, 50, none, Push{"B", 50, 1.4}},
      {1.5, {756, 982}, 50, none, none},
  });
}

TEST(IslandSummon, MovingToAnotherSpotStartsItsOwnPush) {
  IslandSummon summon;
  run(summon, {
      {1.0, atBTop, 100, none, Push{"B", 100, 1.0}},
      {1.1, {756, 982}, 50, none, Push{"A", 50, 1.1}},
      {1.2, atBTop, 100, none, Push{"B", 100, 1.2}},
  }, none);
}

TEST(IslandSummon, SummonsLastsOnTheSpotOrTheIsland) {
  IslandSummon summon;
  run(summon, {
      {1.0, atBTop, 130, "B", none},
      {1.2, {2400, 1060}, 0, "B", none},
      // The pointer on the island anywhere keeps the summons.
      {1.5, {100, 100}, 0, "B", none, true},
      // Neither: the summons ends, and the update goes on like any other.
      {1.6, {100, 100}, 0, none, none},
  });
  EXPECT_EQ(summon.lastSpot, none);
}

TEST(IslandSummon, SummonedUpdateLeavesThePushAndClickAlone) {
  IslandSummon summon;
  summon.summoned = "B";
  summon.push = Push{"B", 40, 1.0};
  summon.clickedIn = "A";
  summon.update({756, 982}, 80, spots, true, "A", 1.2);
  EXPECT_EQ(summon.summoned, "B");
  EXPECT_EQ(summon.push, (Push{"B", 40, 1.0}));
  EXPECT_EQ(summon.clickedIn, "A");
  EXPECT_EQ(summon.lastSpot, "A");
  summon.update(atBTop, 80, spots, true, "A", 1.3);
  EXPECT_EQ(summon.clickedIn, none);
  EXPECT_EQ(summon.push, (Push{"B", 40, 1.0}));
}

TEST(IslandSummon, ClickBlocksTheSpotUntilThePointerLeaves) {
  IslandSummon summon;
  run(summon, {
      {1.0, atBTop, 50, none, none, false, true},
      {1.1, atBTop, 200, none, none},
      {1.2, {2472, 1070}, 0, none, none},
      // Still in the area: still blocked.
      {1.3, atBTop, 200, none, none},
      // Out of the area once, then pushes count again.
      {1.4, {2472, 900}, 0, none, none},
      {1.5, atBTop, 60, none, Push{"B", 60, 1.5}},
  });
  EXPECT_EQ(summon.clickedIn, none);
}

TEST(IslandSummon, ClickWhileSummonedOnlyDropsThePush) {
  IslandSummon summon;
  summon.summoned = "B";
  summon.push = Push{"B", 40, 1.0};
  summon.lastSpot = "B";
  summon.clicked();
  EXPECT_EQ(summon.push, none);
  EXPECT_EQ(summon.clickedIn, none);
  EXPECT_EQ(summon.summoned, "B");
}

TEST(IslandSummon, CaresNearAnEdgeOrWhileAnythingIsUnderWay) {
  IslandSummon summon;
  EXPECT_FALSE(summon.cares({100, 100}, spots));
  EXPECT_TRUE(summon.cares(atBTop, spots));
  summon.update(atBTop, 10, spots, false, "A", 1.0);
  EXPECT_TRUE(summon.cares({100, 100}, spots));
  summon.reset();
  EXPECT_EQ(summon, IslandSummon{});
  EXPECT_FALSE(summon.cares({100, 100}, spots));
}

}  // namespace islandSummonTests
}  // namespace
}  // namespace vessamire
