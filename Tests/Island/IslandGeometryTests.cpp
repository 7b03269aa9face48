/*
 * Checks where the island sits on a display, as exact rectangles. Layout cases build a screen from
 * a frame, an optional notch and a menu bar height, then combine it with a set of metrics. The y
 * axis points up, so the island hangs from the frame's largest y and a taller one has a smaller
 * origin y. Peek and drop cases start from a finished collapsed rectangle instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Island/IslandGeometry.h"
#include "IslandPrinting.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace islandGeometryTests {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const IslandMetrics& standard = IslandMetrics::standard();

TEST(IslandMetrics, TheTwoSets) {
  // The arguments are shoulder, collapsed size, smallest expanded content, screen margin and
  // largest content height, in that order.
  EXPECT_EQ(standard, IslandMetrics(28, {200, 24}, {560, 220}, 8, 620));
  EXPECT_EQ(standard.maximumExpandedContentHeight, 620);
  const IslandMetrics& large = IslandMetrics::large();
  EXPECT_EQ(large.notchShoulder, 28);
  EXPECT_EQ(large.collapsedSize, (Size{200, 24}));
  EXPECT_EQ(large.expandedContentSize, (Size{820, 380}));
  EXPECT_EQ(large.maximumExpandedContentHeight, 780);
  EXPECT_EQ(large.screenMargin, 8);
}

// The constructor raises a largest height of 100 to the smallest, 220, so the range used for
// limiting is never reversed.
TEST(IslandMetrics, MaximumContentHeightIsNeverBelowTheSmallest) {
  EXPECT_EQ(IslandMetrics(28, {200, 24}, {560, 220}, 8, 100).maximumExpandedContentHeight, 220);
}

TEST(IslandGeometry, LaptopDisplayWithANotch) {
  // The notch is what the two side widths leave over: 1512 − 664 − 664 = 184 wide from x 664, and
  // 32 high below the top at 982.
  const IslandScreen screen(Rect(0, 0, 1512, 982), 32, 664.0, 664.0, 24);
  ASSERT_TRUE(screen.notch.has_value());
  EXPECT_EQ(*screen.notch, Rect(664, 950, 184, 32));
  EXPECT_EQ(screen.menuBarHeight, 32);

  const IslandLayout layout = IslandGeometry::layout(screen, standard);
  // A shoulder of 28 is added on both sides of the notch: 664 − 28 = 636 and 184 + 56 = 240.
  EXPECT_EQ(layout.collapsed, Rect(636, 950, 240, 32));
  // Centred on the notch at 756, so x is 756 − 280. The notch height is added to the content: 220
  // + 32 = 252.
  EXPECT_EQ(layout.expanded, Rect(476, 730, 560, 252));
  EXPECT_EQ(layout.contentTopInset, 32);
  EXPECT_EQ(layout.frame(IslandPresentation::collapsed), layout.collapsed);
  EXPECT_EQ(layout.frame(IslandPresentation::expanded), layout.expanded);
}

TEST(IslandGeometry, SecondDisplayWithoutANotch) {
  const IslandScreen screen(Rect(1512, 0, 1920, 1080), std::nullopt, 25);
  const IslandLayout layout = IslandGeometry::layout(screen, standard);
  // Without a notch the island is centred on the display at 2472 and takes the menu bar's 25 as
  // its height, being more than the metrics' 24.
  EXPECT_EQ(layout.collapsed, Rect(2372, 1055, 200, 25));
  EXPECT_EQ(layout.expanded, Rect(2192, 860, 560, 220));
  EXPECT_EQ(layout.contentTopInset, 0);
}

TEST(IslandGeometry, ContentHeightBetweenSmallestAndLargest) {
  const IslandScreen screen(Rect(1512, 0, 1920, 1080), std::nullopt, 25);
  struct Row { std::optional<double> given; double height; };
  // The given height is rounded down and kept within 220 to 620. A missing height or NaN gives the
  // smallest, infinity the largest.
  const Row table[] = {{std::nullopt, 220}, {100, 220}, {300.5, 300}, {700, 620}, {nan, 220},
                       {std::numeric_limits<double>::infinity(), 620}, {-50, 220}};
  for (const Row& row : table) {
    const IslandLayout layout = IslandGeometry::layout(screen, standard, row.given);
    EXPECT_EQ(layout.expanded.size.height, row.height) << (row.given ? *row.given : -1);
    // The top edge stays put whatever the height, so the island grows downwards only.
    EXPECT_EQ(layout.expanded.maxY(), 1080);
  }
}

TEST(IslandScreen, NotchOnlyFromAPositiveInsetAndTwoWidths) {
  const Rect frame(0, 0, 1512, 982);
  struct Row { double inset; std::optional<double> left; std::optional<double> right; bool notch; };
  // Side widths of 756 each leave nothing of 1512 and 800 each overlap, so neither makes a notch.
  // Two widths of 0 are valid and make the notch as wide as the display.
  const Row table[] = {
      {32, 664.0, 664.0, true},     {32, std::nullopt, 664.0, false}, {32, 664.0, std::nullopt, false},
      {32, -1.0, 664.0, false},     {32, 664.0, -1.0, false},         {0, 664.0, 664.0, false},
      {-5, 664.0, 664.0, false},    {nan, 664.0, 664.0, false},       {32, 756.0, 756.0, false},
      {32, 800.0, 800.0, false},    {32, 0.0, 0.0, true},             {32, nan, 664.0, false},
  };
  for (const Row& row : table) {
    const IslandScreen screen(frame, row.inset, row.left, row.right, 24);
    EXPECT_EQ(screen.notch.has_value(), row.notch)
        << row.inset << " " << row.left.value_or(-99) << " " << row.right.value_or(-99);
  }
  // The menu bar height is the larger of the inset and the given height, even when no notch
  // results. NaN and negative values count as 0.
  EXPECT_EQ(IslandScreen(frame, 0, 664.0, 664.0, 24).menuBarHeight, 24);
  EXPECT_EQ(IslandScreen(frame, 40, std::nullopt, std::nullopt, 24).menuBarHeight, 40);
  EXPECT_EQ(IslandScreen(frame, nan, std::nullopt, std::nullopt, -3).menuBarHeight, 0);
}

TEST(IslandScreen, EmptyNotchAndNegativeMenuBarAreStoredAsNone) {
  const Rect frame(0, 0, 1512, 982);
  EXPECT_EQ(IslandScreen(frame, Rect(664, 950, 0, 32), 24).notch, std::nullopt);
  EXPECT_EQ(IslandScreen(frame, Rect(664, 950, 184, -32), 24).notch, std::nullopt);
  EXPECT_EQ(IslandScreen(frame, Rect::null(), 24).notch, std::nullopt);
  EXPECT_EQ(IslandScreen(frame, Rect(664, 950, 184, 32), 24).notch, Rect(664, 950, 184, 32));
  EXPECT_EQ(IslandScreen(frame, std::nullopt, -3).menuBarHeight, 0);
  EXPECT_EQ(IslandScreen(frame, std::nullopt, nan).menuBarHeight, 0);
}

TEST(IslandGeometry, NarrowDisplayTakesItsWidthFromItsLeftEdge) {
  const IslandScreen screen(Rect(10.5, 0, 150.7, 300), std::nullopt, 0);
  const IslandLayout layout = IslandGeometry::layout(screen, standard);
  // The left edge is rounded up and the width down, 10.5 to 11 and 150.7 to 150, so the island
  // ends at 161, still inside the display's 161.2.
  EXPECT_EQ(layout.collapsed, Rect(11, 276, 150, 24));
  // Margins still apply: 150.7 − 16 floored, from ceil(10.5 + 8).
  EXPECT_EQ(layout.expanded, Rect(19, 80, 134, 220));
}

// Two margins of 8 would use up all 16 points and leave no width, so the margins are dropped and
// the full width is used.
TEST(IslandGeometry, DisplayNoWiderThanTwoMarginsHasNoHorizontalMargin) {
  const IslandScreen screen(Rect(0, 0, 16, 500), std::nullopt, 0);
  const IslandLayout layout = IslandGeometry::layout(screen, standard);
  EXPECT_EQ(layout.expanded.origin.x, 0);
  EXPECT_EQ(layout.expanded.size.width, 16);
}

TEST(IslandGeometry, CollapsedIslandPushedBackInsideTheDisplay) {
  // A notch near the right edge: the island would stick out and is moved in.
  const IslandScreen screen(Rect(0, 0, 1000, 800), Rect(900, 770, 90, 30), 24);
  const IslandLayout layout = IslandGeometry::layout(screen, standard);
  // The notch with its shoulders spans 872 to 1018. The width of 146 is kept and x becomes 1000 −
  // 146 = 854.
  EXPECT_EQ(layout.collapsed, Rect(854, 770, 146, 30));
  // Here the margin counts too: centring on 945 would end at 1225, so the right edge moves to 992
  // and x to 432.
  EXPECT_EQ(layout.expanded, Rect(432, 550, 560, 250));
  EXPECT_EQ(layout.contentTopInset, 30);
}

// The result is the first height, limited to the second less 4 and never below 0: 32 − 4 = 28 caps
// 30 but leaves 20 alone.
TEST(IslandGeometry, ShoulderArtHeight) {
  EXPECT_EQ(IslandGeometry::shoulderArtHeight(30, 32), 28);
  EXPECT_EQ(IslandGeometry::shoulderArtHeight(20, 32), 20);
  EXPECT_EQ(IslandGeometry::shoulderArtHeight(30, 3), 0);
}

TEST(IslandGeometry, ResidentSlot) {
  using Slot = IslandGeometry::ResidentSlot;
  // With a shoulder the width follows from the shoulder alone, so it stays 18 even when the last
  // argument caps the height at 12. Without one it is 1.25 times the height: 16 gives 20. Sizes
  // that would be negative become 0.
  EXPECT_EQ(IslandGeometry::residentSlot(32, 28.0, 30), (Slot{{18, 22}, 2, 8, 6}));
  EXPECT_EQ(IslandGeometry::residentSlot(24, std::nullopt, 30), (Slot{{20, 16}, 0, 7, 0}));
  EXPECT_EQ(IslandGeometry::residentSlot(32, 28.0, 12), (Slot{{18, 12}, 2, 8, 6}));
  EXPECT_EQ(IslandGeometry::residentSlot(6, 4.0, 30), (Slot{{0, 0}, 2, 8, 6}));
  // 1.25 × 10 is 12.5, rounded away from zero.
  EXPECT_EQ(IslandGeometry::residentSlot(24, std::nullopt, 10), (Slot{{13, 10}, 0, 7, 0}));
}

TEST(IslandGeometry, PeekFrame) {
  const Rect display(0, 0, 1512, 982);
  struct Row { Rect collapsed; double extra; bool notch; Rect expected; };
  // With a notch the extra width goes to the left and the right edge stays at 876; without one it
  // goes to the right. A negative or NaN extra adds nothing.
  const Row table[] = {
      {Rect(636, 950, 240, 32), 84, true, Rect(552, 950, 324, 32)},
      {Rect(636, 950, 240, 32), 84, false, Rect(636, 950, 324, 32)},
      {Rect(636, 950, 240, 32), -10, true, Rect(636, 950, 240, 32)},
      {Rect(636, 950, 240, 32), nan, true, Rect(636, 950, 240, 32)},
      // Near the right edge without a notch: shifted left to end at the edge.
      {Rect(1400, 958, 100, 24), 84, false, Rect(1328, 958, 184, 24)},
      // Near the left edge with a notch: kept at the left edge.
      {Rect(20, 950, 200, 32), 84, true, Rect(0, 950, 284, 32)},
      // Wider than the display: the display's full width.
      {Rect(0, 950, 1500, 32), 84, true, Rect(0, 950, 1512, 32)},
  };
  for (const Row& row : table)
    EXPECT_EQ(IslandGeometry::peekFrame(row.collapsed, row.extra, row.notch, display), row.expected)
        << row.collapsed << " + " << row.extra;
}

TEST(IslandGeometry, DropFrame) {
  const Rect display(0, 0, 1512, 982);
  const Rect collapsed(636, 950, 240, 32);
  struct Row { Rect collapsed; Size card; Rect expected; };
  // The width is the larger of island and card, centred on the island and then moved inside the
  // display. The card's height is added below, a negative one as 0. Nothing is rounded: 756 −
  // 150.5 gives 605.5.
  const Row table[] = {
      {collapsed, {300, 100}, Rect(606, 850, 300, 132)},
      {collapsed, {100, 100}, Rect(636, 850, 240, 132)},
      {collapsed, {301, -5}, Rect(605.5, 950, 301, 32)},
      {Rect(0, 950, 100, 32), {300, 50}, Rect(0, 900, 300, 82)},
      {Rect(1450, 950, 62, 32), {300, 50}, Rect(1212, 900, 300, 82)},
      {collapsed, {2000, 10}, Rect(0, 940, 1512, 42)},
  };
  for (const Row& row : table)
    EXPECT_EQ(IslandGeometry::dropFrame(row.collapsed, row.card, display), row.expected) << row.card;
}

}  // namespace islandGeometryTests
}  // namespace
}  // namespace vessamire
