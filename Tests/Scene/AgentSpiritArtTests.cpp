/*
 * Checks the pixel drawings of the agent spirits, their palettes and the lookup that says whether
 * a pixel is opaque. Each kind has two frames of 11 by 11 characters, where '.' is transparent and
 * each other key must have a colour in that kind's palette. The frames differ only in a twinkle
 * between two opaque pixels, which is why covers can read the first frame and answer for both.
 */
#include <gtest/gtest.h>

#include "Scene/AgentSpiritArt.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace agentSpiritArtTests {

TEST(AgentSpiritArt, FramesAreElevenByElevenWithTheKindsTail) {
  for (AgentKind kind : allCases<AgentKind>()) {
    const auto& frames = AgentSpiritArt::frames(kind);
    for (const auto& frame : frames) {
      // An assertion, because the fixed indexes below would read past the end of a shorter frame.
      ASSERT_EQ(frame.size(), 11u) << rawValue(kind);
      for (const auto& row : frame) EXPECT_EQ(row.size(), 11u) << rawValue(kind);
    }
    // The twinkle moves from row 0, column 3 down and left to row 1, column 2.
    EXPECT_EQ(frames[0][0][3], 'l');
    EXPECT_EQ(frames[0][1][2], 'b');
    EXPECT_EQ(frames[1][0][3], 'b');
    EXPECT_EQ(frames[1][1][2], 'l');
    // Nothing else differs.
    for (size_t row = 2; row < 11; ++row) EXPECT_EQ(frames[0][row], frames[1][row]);
  }
  // Pins one whole drawing, so that a change to a single pixel of the body or tail is noticed.
  EXPECT_EQ(AgentSpiritArt::frames(AgentKind::claudeCode)[0],
            (AgentSpiritArt::Drawing{"..olbbbbo..", ".obbbbbbbo.", ".obkbbbkbo.", ".obbbbbbbo.", "..obbbbbo..",
                                     "...obbbo...", "....obo....", ".....o.....", ".....l.....", "....lbl....",
                                     ".l.lbbbl.l."}));
  // Taking the second frame is enough for the tail, since rows 2 to 10 are equal in both.
  const auto& pi = AgentSpiritArt::frames(AgentKind::pi)[1];
  EXPECT_EQ(std::vector<std::string>(pi.begin() + 8, pi.end()),
            (std::vector<std::string>{"..lllllll..", "....b.b....", "....b.b...."}));
}

TEST(AgentSpiritArt, PalettesCoverEveryKey) {
  for (AgentKind kind : allCases<AgentKind>()) {
    const auto& palette = AgentSpiritArt::palette(kind);
    // Together with the loop below, this allows a drawing no more than four different keys besides
    // '.'.
    EXPECT_EQ(palette.size(), 4u);
    for (const auto& frame : AgentSpiritArt::frames(kind)) {
      for (const auto& row : frame) {
        for (char key : row) {
          EXPECT_TRUE(key == '.' || palette.contains(key)) << rawValue(kind) << " " << key;
        }
      }
    }
  }
  using Colour = RoomGlyphArt::Colour;
  EXPECT_EQ(AgentSpiritArt::palette(AgentKind::codex).at('b'), (Colour{74, 188, 198}));
  EXPECT_EQ(AgentSpiritArt::palette(AgentKind::cursor).at('l'), (Colour{255, 255, 255}));
  EXPECT_EQ(AgentSpiritArt::palette(AgentKind::pi).at('k'), (Colour{70, 20, 48}));
  EXPECT_EQ(AgentSpiritArt::palette(AgentKind::warp).at('o'), (Colour{38, 104, 62}));
  EXPECT_EQ(AgentSpiritArt::shadow(), (AgentSpiritArt::Drawing{".kkkkk.", "kkkkkkk", ".kkkkk."}));
  EXPECT_EQ(AgentSpiritArt::shadowPalette().at('k'), (Colour{46, 40, 46}));
}

TEST(AgentSpiritArt, CoversReadsTheFirstFrameOnly) {
  // The arguments are column and then row, the reverse of indexing a frame. Column 5 of row 7 is
  // the single 'o' in ".....o.....".
  EXPECT_TRUE(AgentSpiritArt::covers(AgentKind::claudeCode, 5, 7));
  EXPECT_FALSE(AgentSpiritArt::covers(AgentKind::claudeCode, 0, 0));
  // Row 10 begins ".l", a loose pixel of this kind's tail. The codex spirit has nothing there, so
  // the answer depends on the kind.
  EXPECT_TRUE(AgentSpiritArt::covers(AgentKind::claudeCode, 1, 10));
  EXPECT_FALSE(AgentSpiritArt::covers(AgentKind::codex, 1, 10));
  for (AgentKind kind : allCases<AgentKind>()) {
    // The grid ends at 10, so 11 and -1 are the nearest misses on each side. They must give false
    // instead of reading outside the strings.
    EXPECT_FALSE(AgentSpiritArt::covers(kind, 11, 5));
    EXPECT_FALSE(AgentSpiritArt::covers(kind, 5, 11));
    EXPECT_FALSE(AgentSpiritArt::covers(kind, -1, 5));
    EXPECT_FALSE(AgentSpiritArt::covers(kind, 5, -1));
    EXPECT_FALSE(AgentSpiritArt::covers(kind, INT64_MIN, INT64_MAX));
    // Both places of the twinkle are opaque.
    EXPECT_TRUE(AgentSpiritArt::covers(kind, 3, 0));
    EXPECT_TRUE(AgentSpiritArt::covers(kind, 2, 1));
    for (int64_t row = 0; row < 11; ++row) {
      for (int64_t column = 0; column < 11; ++column) {
        const char pixel = AgentSpiritArt::frames(kind)[0][static_cast<size_t>(row)][static_cast<size_t>(column)];
        // Compares the whole grid with the drawing, which would also catch a mix-up of column and
        // row.
        EXPECT_EQ(AgentSpiritArt::covers(kind, column, row), pixel != '.');
      }
    }
  }
}

TEST(AgentSpiritArt, AllListsEveryKindInOrder) {
  const auto& all = AgentSpiritArt::all();
  // Asserted so that the loop's index also stays within what the list of kinds is expected to
  // hold.
  ASSERT_EQ(all.size(), 7u);
  for (size_t index = 0; index < all.size(); ++index) {
    EXPECT_EQ(all[index].first, allCases<AgentKind>()[index]);
    EXPECT_EQ(all[index].second, AgentSpiritArt::frames(all[index].first));
  }
  EXPECT_EQ(AgentSpiritArt::width, 11);
  // The heart is the middle pixel: five columns and five rows lie on each side of it.
  EXPECT_EQ(AgentSpiritArt::heart, (AgentSpiritArt::Pixel{5, 5}));
}

}  // namespace agentSpiritArtTests
}  // namespace
}  // namespace vessamire
