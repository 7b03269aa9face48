/*
 * Decides when a collapsed island steps aside for another window, and when it returns. The
 * IslandYield tests judge single windows, window lists and converted rectangles, with no state
 * kept between calls. The IslandYielding tests feed one object a series of looks, so the result of
 * a look depends on those before it and their order matters. Times are passed in as plain numbers,
 * so no test waits on a clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Island/IslandYield.h"
#include "IslandPrinting.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace islandYieldTests {

using Window = IslandYield::Window;
using Situation = IslandYielding::Situation;
using Change = IslandYielding::Change;
// Compares equal to an empty optional of whatever type, so it serves for no change, no window and
// no return time alike.
constexpr auto none = std::nullopt;

// The laptop's collapsed island under a 32-point menu bar; the display's top
// is at 982, so the menu-bar row ends at 982 − 32 − 4 = 946.
const IslandYield::Place place{Rect(636, 950, 240, 32), Rect(0, 0, 1512, 982), 32, 100};

// The defaults describe a window that does cause yielding when it covers the island; its owner 200
// differs from the 100 in place. A row then states just the property it tests.
Window panel(Rect frame, int64_t layer = 3, double alpha = 1, int32_t owner = 200, bool onScreen = true) {
  return {frame, layer, owner, alpha, onScreen};
}
// Covers the island's full width and its lowest 20 points (950 to 970), and its bottom at 800 is
// far below 946. Geometry therefore doesn't decide the rows that use it.
const Rect overIsland(600, 800, 400, 170);

TEST(IslandYield, WindowCases) {
  struct Row { const char* what; Window window; bool yields; };
  // The overlap has to reach 8 points across and 4 up: a window from x 868 meets the island's
  // right edge at 876 with exactly 8, and a top of 900 + 54 = 954 reaches 4 above 950. The size
  // rule needs both dimensions, so a window one point short in either still counts.
  const Row table[] = {
      {"level 0", panel(overIsland, 0), false},
      {"level 3", panel(overIsland, 3), true},
      {"level 20 (Dock)", panel(overIsland, 20), false},
      {"level 24 (menu bar)", panel(overIsland, 24), false},
      {"level 25", panel(overIsland, 25), true},
      {"level 500 (dragging)", panel(overIsland, 500), false},
      {"level 1000", panel(overIsland, 1000), true},
      {"level 2000000000 (shielding)", panel(overIsland, 2'000'000'000), false},
      {"level -1", panel(overIsland, -1), false},
      {"own process", panel(overIsland, 3, 1, 100), false},
      {"off screen", panel(overIsland, 3, 1, 200, false), false},
      {"alpha 0.04", panel(overIsland, 3, 0.04), false},
      {"alpha 0.05", panel(overIsland, 3, 0.05), true},
      {"alpha NaN", panel(overIsland, 3, std::numeric_limits<double>::quiet_NaN()), false},
      {"overlap 8 x 4", panel(Rect(868, 900, 100, 54)), true},
      {"overlap 7.9 x 10", panel(Rect(868.1, 900, 100, 60)), false},
      {"overlap 20 x 3.9", panel(Rect(856, 900, 100, 53.9)), false},
      {"touching the island's edge", panel(Rect(876, 900, 100, 60)), false},
      {"away from the island", panel(Rect(0, 0, 300, 300)), false},
      {"bottom at 946, in the menu-bar row", panel(Rect(600, 946, 400, 30)), false},
      {"bottom at 945.9, below the row", panel(Rect(600, 945.9, 400, 30)), true},
      {"the size of the display", panel(Rect(0, 0, 1512, 982)), false},
      {"larger than the display", panel(Rect(-10, -10, 1600, 1000)), false},
      {"a point narrower than the display", panel(Rect(0, 0, 1511, 982)), true},
      {"a point lower than the display", panel(Rect(0, 0, 1512, 981)), true},
  };
  for (const Row& row : table) EXPECT_EQ(IslandYield::yields(row.window, place), row.yields) << row.what;
}

TEST(IslandYield, CustomLayers) {
  IslandYield::Layers layers;
  // Moving this one level swaps two results of the table above: 3 becomes exempt, and 20 turns
  // into an ordinary level that is yielded to.
  layers.dock = 3;
  EXPECT_FALSE(IslandYield::yields(panel(overIsland, 3), place, layers));
  EXPECT_TRUE(IslandYield::yields(panel(overIsland, 20), place, layers));
  EXPECT_EQ(IslandYield::Layers(), IslandYield::Layers::standard);
}

TEST(IslandYield, OverlappingIsTheFirstWindowYieldedTo) {
  // The first two are passed over, one for its level and one for its owner. Both others qualify,
  // so finding 300 shows that list order decides and not the higher level of 400.
  const std::vector<Window> windows = {panel(overIsland, 0), panel(overIsland, 3, 1, 100),
                                       panel(Rect(868, 900, 100, 54), 25, 1, 300), panel(overIsland, 1000, 1, 400)};
  const auto found = IslandYield::overlapping(windows, place);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->ownerPID, 300);
  EXPECT_EQ(IslandYield::overlapping({windows[0], windows[1]}, place), none);
  EXPECT_EQ(IslandYield::overlapping({}, place), none);
}

TEST(IslandYield, FrameFromWindowServerBounds) {
  // The vertical axis is flipped against the height 982: 982 − 0 − 40 = 942 here, and 982 − 200 −
  // 600 = 182 below. The x position and the size stay as they are.
  EXPECT_EQ(IslandYield::frame(Rect(100, 0, 300, 40), 982), Rect(100, 942, 300, 40));
  EXPECT_EQ(IslandYield::frame(Rect(1600, 200, 800, 600), 982), Rect(1600, 182, 800, 600));
  EXPECT_TRUE(IslandYield::frame(Rect::null(), 982).isNull());
}

// One look at the windows and what came of it.
struct Look {
  Time now;
  bool overlapped;
  Situation situation;
  // What update has to return; empty when the look leaves the yielded state as it was.
  std::optional<Change> change;
  bool yieldedAfter;
};

// Takes the object by reference so that a test can inspect it afterwards. A failed look doesn't
// stop the run, so later mismatches may just follow from the first.
void run(IslandYielding& yielding, const std::vector<Look>& looks) {
  for (size_t i = 0; i < looks.size(); ++i) {
    const Look& look = looks[i];
    EXPECT_EQ(yielding.update(look.overlapped, look.situation, look.now), look.change) << "look " << i;
    EXPECT_EQ(yielding.isYielded, look.yieldedAfter) << "look " << i;
  }
}

const Situation idle = Situation::idle;
const Situation open{true, false, false};
const Situation peeking{false, true, false};
const Situation pointerOn{false, false, true};

TEST(IslandYielding, ReturnsAfterTheSpotStaysClear) {
  IslandYielding yielding;
  // The wait counts from the first clear look at 10.0, not from the overlap at 9.0. At 10.3 only
  // 0.3 has passed; 10.4 completes the 0.4.
  run(yielding, {
      {9.0, true, idle, Change::yielded, true},
      {10.0, false, idle, none, true},
      {10.3, false, idle, none, true},
      {10.4, false, idle, Change::returned, false},
      {10.5, false, idle, none, false},
  });
  EXPECT_EQ(yielding, IslandYielding{});
}

TEST(IslandYielding, OverlapMeanwhileStartsTheWaitOver) {
  IslandYielding yielding;
  // The overlap at 10.2 discards the wait begun at 10.0. The new one starts at 10.5, so 10.8 is
  // too early and 10.9 is the first look to bring the island back.
  run(yielding, {
      {9.0, true, idle, Change::yielded, true},
      {10.0, false, idle, none, true},
      {10.2, true, idle, none, true},
      {10.5, false, idle, none, true},
      {10.8, false, idle, none, true},
      {10.9, false, idle, Change::returned, false},
  });
}

// A look scheduled at `returnsAt` brings the island back. At today's times
// (seconds since 2001 near 7.5e8) (since + 0.4) − since comes out a little
// under 0.4, so measuring the elapsed time would miss that look.
TEST(IslandYielding, ReturnsAtTheMomentItAnnounces) {
  for (const Time clear : {10.3, 750'000'000.0, 786'000'000.25}) {
    IslandYielding yielding;
    (void)yielding.update(true, idle, clear - 1);
    EXPECT_EQ(yielding.returnsAt(), none);
    (void)yielding.update(false, idle, clear);
    ASSERT_TRUE(yielding.returnsAt().has_value());
    // Copied out now, because the return further down empties returnsAt.
    const Time at = *yielding.returnsAt();
    // The largest double below the announced moment must still give nothing, so this look and the
    // next pin the boundary exactly.
    EXPECT_EQ(yielding.update(false, idle, std::nextafter(at, 0.0)), none) << clear;
    EXPECT_EQ(yielding.update(false, idle, at), Change::returned) << clear;
    EXPECT_EQ(yielding.returnsAt(), none);
  }
}

TEST(IslandYielding, NeverYieldsWhileShownOrUnderThePointer) {
  IslandYielding yielding;
  // Yielding has no delay: the first overlapped idle look, at 1.4, triggers it. The three
  // situations before it block yielding, but only open and peeking also undo it.
  run(yielding, {
      {1.0, true, open, none, false},
      {1.1, true, peeking, none, false},
      {1.2, true, pointerOn, none, false},
      {1.3, false, idle, none, false},
      {1.4, true, idle, Change::yielded, true},
      // Opening brings it back at once, overlapped or not.
      {1.5, true, open, Change::returned, false},
      {1.6, true, idle, Change::yielded, true},
      {1.7, true, peeking, Change::returned, false},
      {1.8, true, idle, Change::yielded, true},
      // The pointer reaching the yielded island does not bring it back.
      {1.9, true, pointerOn, none, true},
  });
}

TEST(IslandYielding, Reset) {
  IslandYielding yielding;
  EXPECT_EQ(yielding.reset(), none);
  (void)yielding.update(true, idle, 1.0);
  (void)yielding.update(false, idle, 1.1);
  // The look at 1.1 had started a wait that would run to 1.5; reset reports the return without
  // waiting for it, and the running wait is dropped as well.
  EXPECT_EQ(yielding.reset(), Change::returned);
  EXPECT_EQ(yielding, IslandYielding{});
}

TEST(IslandYieldCadence, Interval) {
  EXPECT_EQ(IslandYieldCadence::interval(false, 119.9), 0.25);
  // The limit belongs to the longer interval: 119.9 still gives 0.25, 120 gives 0.5. A first
  // argument of true keeps the short interval however large the second is.
  EXPECT_EQ(IslandYieldCadence::interval(false, 120), 0.5);
  EXPECT_EQ(IslandYieldCadence::interval(false, 5000), 0.5);
  EXPECT_EQ(IslandYieldCadence::interval(true, 0), 0.25);
  EXPECT_EQ(IslandYieldCadence::interval(true, 5000), 0.25);
  // NaN is not at or above the limit, so it falls to the short interval.
  EXPECT_EQ(IslandYieldCadence::interval(false, std::numeric_limits<double>::quiet_NaN()), 0.25);
}

}  // namespace islandYieldTests
}  // namespace
}  // namespace vessamire
