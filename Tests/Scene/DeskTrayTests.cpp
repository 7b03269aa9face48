/*
 * Checks the tray of scrolls on the desk, from its drawings and the area it takes up to the place
 * of its callout, and also the choice of pointer target and the spring curve. Rectangles have
 * their origin at the lower left with y pointing up, so more scrolls raise the height and leave
 * the origin alone. The pointer target and spring tests share no state with the tray and can be
 * read by themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "GeometryPrinting.h"
#include "Scene/DeskTray.h"
#include "Scene/RoomPointerTarget.h"
#include "Scene/SpringCurve.h"

// Points and rectangles print through GeometryPrinting.h: a second PrintTo
// for them here would clash with it when the area is compiled as one.
namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace deskTrayTests {

// A failed ASSERT_EQ returns from this helper only, and the calling test goes on with its next
// line.
void expectKeysInPalette(const DeskTray::Drawing& drawing, size_t width, size_t height) {
  ASSERT_EQ(drawing.size(), height);
  for (const auto& row : drawing) {
    EXPECT_EQ(row.size(), width) << row;
    for (char key : row) {
      EXPECT_TRUE(key == '.' || DeskTray::palette().contains(key)) << key;
    }
  }
}

TEST(DeskTray, ArtSizesAndRows) {
  expectKeysInPalette(DeskTray::tray(), 27, 17);
  expectKeysInPalette(DeskTray::lip(), 27, 17);
  expectKeysInPalette(DeskTray::scroll(), 11, 8);
  EXPECT_EQ(DeskTray::tray().front(), "............o..............");
  EXPECT_EQ(DeskTray::tray().back(), ".............o.............");
  EXPECT_EQ(DeskTray::tray()[6], "oeeeddddddddddddddddddddeeo");
  // The lip is empty above the tray's front edge, yet it has the full 27 by 17 size, so both
  // drawings can be laid at the same origin.
  for (size_t row = 0; row < 6; ++row) EXPECT_EQ(DeskTray::lip()[row], "...........................");
  EXPECT_EQ(DeskTray::lip()[7], "otteee................eeeno");
  // The lip is the tray's front without its inside.
  for (size_t row = 6; row < 17; ++row) {
    for (size_t column = 0; column < 27; ++column) {
      const char tray = DeskTray::tray()[row][column];
      EXPECT_EQ(DeskTray::lip()[row][column], tray == 'd' ? '.' : tray);
    }
  }
  EXPECT_EQ(DeskTray::scroll()[3], ".ooocrrcso.");
  using Colour = RoomGlyphArt::Colour;
  EXPECT_EQ(DeskTray::palette().at('m'), (Colour{158, 62, 60}));
  EXPECT_EQ(DeskTray::palette().at('e'), (Colour{196, 150, 104}));
  // The 't' colour must stay equal to the one in the shared glyph palette.
  EXPECT_EQ(DeskTray::palette().at('t'), RoomGlyphArt::palette().at('t'));
}

TEST(DeskTray, FrameGrowsWithTheScrolls) {
  const Rect tray(-13, -10, 27, 17);
  // Zero and negative counts all give the bare tray, which spans -10 to 7 vertically.
  EXPECT_EQ(DeskTray::frame(0), tray);
  EXPECT_EQ(DeskTray::frame(-5), tray);
  EXPECT_EQ(DeskTray::frame(std::numeric_limits<int64_t>::min()), tray);
  // The first three scrolls lie inside the tray; the fourth and sixth reach above it.
  EXPECT_EQ(DeskTray::frame(3), tray);
  // The top rises from 7 to 10 with the fourth scroll, and to 13 with the sixth.
  EXPECT_EQ(DeskTray::frame(4), Rect(-13, -10, 27, 20));
  EXPECT_EQ(DeskTray::frame(6), Rect(-13, -10, 27, 23));
  // Counts above six add nothing, so even the largest count gives the frame of six.
  EXPECT_EQ(DeskTray::frame(9), DeskTray::frame(6));
  EXPECT_EQ(DeskTray::frame(std::numeric_limits<int64_t>::max()), DeskTray::frame(6));
  EXPECT_EQ(DeskTray::slots[1], (DeskTray::Slot{{-9, -1}, 0}));
}

TEST(DeskTray, HitAreaKeepsAtLeastTwoPixelsOfSlop) {
  // There is no hit area without scrolls, nor for a scale that is zero, negative or not a number.
  EXPECT_EQ(DeskTray::hitArea(0, 2), std::nullopt);
  EXPECT_EQ(DeskTray::hitArea(1, 0), std::nullopt);
  EXPECT_EQ(DeskTray::hitArea(1, -1), std::nullopt);
  EXPECT_EQ(DeskTray::hitArea(1, std::nan("")), std::nullopt);
  // The slop shrinks as the scale grows. At scale 1 it is 4 on each side, so 27 × 17 becomes 35 ×
  // 25; at scale 4 it would be 1 but is held at 2, giving 31 × 21.
  EXPECT_EQ(DeskTray::hitArea(1, 1), Rect(-17, -14, 35, 25));
  EXPECT_EQ(DeskTray::hitArea(1, 4), Rect(-15, -12, 31, 21));  // 2, not 1
  EXPECT_EQ(DeskTray::hitArea(1, 8), Rect(-15, -12, 31, 21));
  // The slop is added to the frame for that count: the 23 of six scrolls plus 2 × 4 gives 31.
  EXPECT_EQ(DeskTray::hitArea(6, 1), Rect(-17, -14, 35, 31));
  EXPECT_EQ(DeskTray::hitArea(1, std::numeric_limits<double>::infinity()), Rect(-15, -12, 31, 21));
}

// The callout of the given size belongs above over, should keep clear of avoiding and has to stay
// within bounds. The expected point is its lower left corner.
struct CalloutCase {
  const char* name;
  Size size;
  Rect over;
  std::optional<Rect> avoiding;
  Rect bounds;
  double gap;
  Point expected;
};

// The natural place is centred above over by the gap: for a width of 10 over a width of 20, x is
// (20 - 10) / 2 = 5 and y is 10 + 2 = 12. If that is blocked, the places beside the avoided
// rectangle are tried, and then the one above it.
TEST(DeskTray, CalloutOrigin) {
  const Rect wide(-100, -100, 200, 200);
  // The left case gives 40 - 1 - 10 = 29 and the right case 40 + 30 + 1 = 71, both at the natural
  // height of 5. In the last case each place is pulled back into the bounds and still overlaps:
  // the natural one and both sides by 10 × 10, the upper one by only 10 × 5, so (10, 10) wins.
  const CalloutCase cases[] = {
      {"natural place, nothing to avoid", {10, 4}, {0, 0, 20, 10}, std::nullopt, wide, 2, {5, 12}},
      {"natural place though others clear too", {10, 4}, {0, 0, 20, 10}, Rect(50, 50, 10, 10), wide, 2, {5, 12}},
      {"touching is clear", {10, 4}, {0, 0, 20, 10}, Rect(15, 12, 5, 5), wide, 2, {5, 12}},
      {"an empty rectangle is nothing to avoid", {10, 4}, {0, 0, 20, 10}, Rect(0, 0, 0, 50), wide, 2, {5, 12}},
      {"wider than the bounds sits at their left edge", {300, 4}, {50, 50, 20, 10}, std::nullopt, {0, 0, 200, 200},
       2, {0, 62}},
      {"taller than the bounds sits at their bottom edge", {10, 300}, {50, 50, 20, 10}, std::nullopt,
       {0, 0, 200, 200}, 2, {55, 0}},
      {"kept inside on the right and top", {10, 10}, {190, 185, 10, 10}, std::nullopt, {0, 0, 200, 200}, 2,
       {190, 190}},
      {"beside, on the near side to the left", {10, 10}, {40, 0, 10, 4}, Rect(40, 5, 10, 10), {0, 0, 100, 100}, 1,
       {29, 5}},
      {"beside, on the near side to the right", {10, 10}, {60, 0, 10, 4}, Rect(40, 3, 30, 10), {0, 0, 100, 100}, 1,
       {71, 5}},
      {"above the avoided rectangle", {10, 10}, {40, 0, 10, 4}, Rect(0, 5, 100, 10), {0, 0, 100, 100}, 1, {40, 16}},
      {"smallest overlap, earlier on equal areas", {10, 10}, {10, 0, 10, 4}, Rect(0, 5, 30, 10), {0, 0, 30, 20}, 1,
       {10, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeskTray::calloutOrigin(c.size, c.over, c.avoiding, c.bounds, c.gap), c.expected) << c.name;
  }
}

// Each call drops the winner of the one before, which shows the order of precedence. The last two
// checks make both the kind and the id part of a target's identity.
TEST(RoomPointerTarget, CompanionThenTrayThenPiece) {
  using Target = RoomPointerTarget;
  EXPECT_EQ(Target::resolve("a", true, "bed"), Target::companion("a"));
  EXPECT_EQ(Target::resolve(std::nullopt, true, "bed"), Target::scrolls());
  EXPECT_EQ(Target::resolve(std::nullopt, false, "bed"), Target::piece("bed"));
  EXPECT_EQ(Target::resolve(std::nullopt, false, std::nullopt), Target::room());
  EXPECT_NE(Target::companion("a"), Target::companion("b"));
  EXPECT_NE(Target::companion("a"), Target::piece("a"));
}

// The response is at least 0.01 and the damping lies between 0.01 and 1. NaN ends at the lower
// limit of both, so it cannot spread into later results.
TEST(SpringCurve, ClampsItsSettings) {
  EXPECT_EQ(SpringCurve(0, 2), SpringCurve(0.01, 1));
  EXPECT_EQ(SpringCurve(0, 2).response, 0.01);
  EXPECT_EQ(SpringCurve(0, 2).dampingFraction, 1);
  EXPECT_EQ(SpringCurve(-3, 0).dampingFraction, 0.01);
  EXPECT_EQ(SpringCurve(std::nan(""), std::nan("")), SpringCurve(0.01, 0.01));
  EXPECT_EQ(SpringCurve(0.5, 0.7), SpringCurve(0.5, 0.7));
  EXPECT_EQ(SpringCurve(0.5, 0.7).response, 0.5);
}

TEST(SpringCurve, ValueStartsAtZeroAndTendsToOne) {
  // These curves cover critical damping, weak damping, both lower limits and a slow spring.
  const SpringCurve curves[] = {SpringCurve(1, 1), SpringCurve(0.4, 0.3), SpringCurve(0, 0), SpringCurve(5, 0.9)};
  for (const auto& curve : curves) {
    EXPECT_EQ(curve.value(0), 0);
    EXPECT_EQ(curve.value(-1), 0);
    EXPECT_EQ(curve.value(std::nan("")), 0);
    EXPECT_EQ(curve.value(std::numeric_limits<double>::infinity()), 1);
    EXPECT_NEAR(curve.value(1000), 1, 1e-9);
  }
  const double omega = 2 * M_PI;
  // With a response of 1 the angular frequency is 2π. Critical damping needs this formula of its
  // own, because the general one below divides by a damped frequency that would be 0.
  EXPECT_NEAR(SpringCurve(1, 1).value(0.25), 1 - (1 + omega * 0.25) * std::exp(-omega * 0.25), 1e-12);
  const double zeta = 0.5;
  const double damped = omega * std::sqrt(1 - zeta * zeta);
  const double expected =
      1 - std::exp(-zeta * omega * 0.3) * (std::cos(damped * 0.3) + (zeta * omega / damped) * std::sin(damped * 0.3));
  EXPECT_NEAR(SpringCurve(1, 0.5).value(0.3), expected, 1e-12);
  // Under-damped springs overshoot; a critically damped one never does.
  double highest = 0;
  double highestCritical = 0;
  for (double t = 0; t < 3; t += 0.01) {
    highest = std::max(highest, SpringCurve(1, 0.3).value(t));
    highestCritical = std::max(highestCritical, SpringCurve(1, 1).value(t));
  }
  // At a damping of 0.3 the first peak is about 1.37, well above this bound.
  EXPECT_GT(highest, 1.1);
  EXPECT_LE(highestCritical, 1);
  // An endless response means a frequency of 0, so the spring has not moved at any finite time.
  EXPECT_EQ(SpringCurve(std::numeric_limits<double>::infinity(), 0.5).value(1), 0);
}

// The duration is when the envelope e^(-ζωt) / √(1 - ζ²) has sunk to the tolerance. For a response
// of 0.5, a damping of 0.5 and a tolerance of 0.01 that is ln(115.5) / 6.28, about 0.76.
TEST(SpringCurve, SettlingDuration) {
  const double omega = 2 * M_PI;
  // Critical damping is read as 0.999 under the root, but divides by 1.
  EXPECT_NEAR(SpringCurve(1, 1).settlingDuration(0.001),
              std::log((1 / std::sqrt(1 - 0.999 * 0.999)) / 0.001) / omega, 1e-12);
  EXPECT_NEAR(SpringCurve(0.5, 0.5).settlingDuration(0.01),
              std::log((1 / std::sqrt(0.75)) / 0.01) / (0.5 * 2 * M_PI / 0.5), 1e-12);
  // A tolerance below 1e-9 counts as 1e-9.
  EXPECT_EQ(SpringCurve(1, 0.8).settlingDuration(0), SpringCurve(1, 0.8).settlingDuration(1e-9));
  EXPECT_EQ(SpringCurve(1, 0.8).settlingDuration(-1), SpringCurve(1, 0.8).settlingDuration(1e-9));
  EXPECT_EQ(SpringCurve(1, 0.8).settlingDuration(std::nan("")), SpringCurve(1, 0.8).settlingDuration(1e-9));
  // Within the tolerance by then.
  const SpringCurve spring(0.6, 0.4);
  const double settled = spring.settlingDuration(0.001);
  // The envelope only falls, so the value has to stay within the tolerance afterwards and not just
  // pass through it.
  for (double t = settled; t < settled + 2; t += 0.01) EXPECT_LE(std::abs(spring.value(t) - 1), 0.001) << t;
}

}  // namespace deskTrayTests
}  // namespace
}  // namespace vessamire
