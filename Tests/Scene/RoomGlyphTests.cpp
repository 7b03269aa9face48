/*
 * Checks which small picture stands for an agent's latest activity, how long it stays up, and how
 * the pictures themselves are drawn. The first half builds agents through agentWith and asks
 * roomGlyph::shown at chosen times; the answer is either nothing or a glyph with a flag, a start
 * and an end. The second half reads the drawings, which are rows of characters looked up in a
 * palette, and checks their keys, sizes, layering and order. Times are plain seconds passed in by
 * the tests, so no test waits on a clock.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "Resident/CompanionAgent.h"
#include "Scene/RoomGlyph.h"
#include "Scene/RoomGlyphArt.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomGlyphTests {

using Drawing = RoomGlyphArt::Drawing;

// Everything but status and activity is fixed here, so a different answer from roomGlyph::shown
// can only come from those two.
CompanionAgent agentWith(AgentPanelStatus status, std::optional<RoomGlyphActivity> activity) {
  return CompanionAgent{"claude-code:1", AgentKind::claudeCode, status, "vessamire", activity, {}};
}

TEST(RoomGlyph, OneGlyphPerActivityKindByPosition) {
  const std::pair<ActivityKind, RoomGlyph> cases[] = {
      {ActivityKind::shellCommand, RoomGlyph::terminal}, {ActivityKind::research, RoomGlyph::magnifier},
      {ActivityKind::edit, RoomGlyph::pencil},           {ActivityKind::push, RoomGlyph::arrow},
      {ActivityKind::pullRequest, RoomGlyph::branch},
  };
  // The kind's raw value is printed on failure, because the loop alone would not tell which pair
  // broke.
  for (const auto& [kind, glyph] : cases) EXPECT_EQ(roomGlyph::of(kind), glyph) << rawValue(kind);
}

TEST(RoomGlyph, RawValuesAreTheCaseNames) {
  std::vector<std::string_view> names;
  for (RoomGlyph glyph : allCases<RoomGlyph>()) {
    names.push_back(rawValue(glyph));
    // Reading the raw value back must give the same glyph, so two glyphs can't share a name.
    EXPECT_EQ(enumFromRaw<RoomGlyph>(rawValue(glyph)), glyph);
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"terminal", "magnifier", "pencil", "arrow", "branch"}));
  // Matching is case sensitive, and an unknown name gives nothing instead of a default glyph.
  EXPECT_EQ(enumFromRaw<RoomGlyph>("Terminal"), std::nullopt);
  EXPECT_EQ(enumFromRaw<RoomGlyph>(""), std::nullopt);
}

TEST(RoomGlyph, AnEditShowsForTwelveSeconds) {
  const Time at = 1000;
  const auto agent = agentWith(AgentPanelStatus::working, RoomGlyphActivity{ActivityKind::edit, at});
  // With the activity at 1000, the glyph is still up at 1011.9. The end is exclusive: at exactly
  // 1012 the next check gets nothing.
  EXPECT_EQ(roomGlyph::shown(agent, at + 11.9), (RoomGlyphShown{RoomGlyph::pencil, false, at, at + 12}));
  EXPECT_EQ(roomGlyph::shown(agent, at + 12), std::nullopt);
  // Asked at the very start, the answer equals the one at 1011.9: start and end come from the
  // activity, not from the moment of asking.
  EXPECT_EQ(roomGlyph::shown(agent, at), (RoomGlyphShown{RoomGlyph::pencil, false, at, at + 12}));
}

TEST(RoomGlyph, AMilestoneLingersTwentySeconds) {
  const Time at = 5000;
  const auto push = agentWith(AgentPanelStatus::working, RoomGlyphActivity{ActivityKind::push, at});
  // A push gets the flag set and an end at 5020 instead of 5012. Asking at 5015 tells the two
  // spans apart, since a twelve-second glyph would be gone by then.
  EXPECT_EQ(roomGlyph::shown(push, at + 15), (RoomGlyphShown{RoomGlyph::arrow, true, at, at + 20}));
  EXPECT_EQ(roomGlyph::shown(push, at + 20), std::nullopt);
  const auto pullRequest = agentWith(AgentPanelStatus::working, RoomGlyphActivity{ActivityKind::pullRequest, at});
  EXPECT_EQ(roomGlyph::shown(pullRequest, at + 19.5), (RoomGlyphShown{RoomGlyph::branch, true, at, at + 20}));
  // Research is a milestone of the ledger, not of the glyphs.
  const auto research = agentWith(AgentPanelStatus::working, RoomGlyphActivity{ActivityKind::research, at});
  EXPECT_EQ(roomGlyph::shown(research, at + 15), std::nullopt);
}

TEST(RoomGlyph, OnlyWorkingAgentsWithAnActivityShowOne) {
  const Time now = 100;
  // One second old is well inside the twelve-second span, so the empty answers below come from the
  // status and not from age.
  const RoomGlyphActivity recent{ActivityKind::shellCommand, now - 1};
  for (AgentPanelStatus status : {AgentPanelStatus::waiting, AgentPanelStatus::idle, AgentPanelStatus::ended}) {
    EXPECT_EQ(roomGlyph::shown(agentWith(status, recent), now), std::nullopt) << agentPanelStatus::rawValue(status);
  }
  EXPECT_EQ(roomGlyph::shown(agentWith(AgentPanelStatus::working, std::nullopt), now), std::nullopt);
  EXPECT_TRUE(roomGlyph::shown(agentWith(AgentPanelStatus::working, recent), now));
}

TEST(RoomGlyph, AnActivityDatedAheadCountsFromNow) {
  const Time now = 100;
  const auto agent = agentWith(AgentPanelStatus::working, RoomGlyphActivity{ActivityKind::research, now + 3600});
  // Taken as dated, this activity would hold its glyph for more than an hour. The start is pulled
  // back to now, which gives the span 100 to 112.
  EXPECT_EQ(roomGlyph::shown(agent, now), (RoomGlyphShown{RoomGlyph::magnifier, false, now, now + 12}));
  const auto undated = agentWith(AgentPanelStatus::working,
                                 RoomGlyphActivity{ActivityKind::edit, std::numeric_limits<double>::quiet_NaN()});
  // NaN compares false with every number, so a plain "later than now" test would miss it. It must
  // end up with the same start as a date ahead.
  EXPECT_EQ(roomGlyph::shown(undated, now), (RoomGlyphShown{RoomGlyph::pencil, false, now, now + 12}));
}

// RoomGlyphArt::all() holds the glyphs already laid on their plaque, so the bare ones are added to
// the copy: 18 + 5 = 23 drawings.
std::vector<Drawing> everyDrawing() {
  std::vector<Drawing> drawings = RoomGlyphArt::all();
  for (RoomGlyph glyph : allCases<RoomGlyph>()) drawings.push_back(RoomGlyphArt::rows(glyph));
  return drawings;
}

TEST(RoomGlyphArt, EveryDrawingIsRectangularInPaletteKeys) {
  const auto& palette = RoomGlyphArt::palette();
  EXPECT_EQ(palette.size(), 14u);
  // The transparent mark has no colour of its own, which is why the pixel check below has to allow
  // it beside the palette keys.
  EXPECT_EQ(palette.count(RoomGlyphArt::transparent), 0u);
  for (const Drawing& drawing : everyDrawing()) {
    // This has to stop the test, as front() on an empty drawing is undefined.
    ASSERT_FALSE(drawing.empty());
    for (const std::string& row : drawing) {
      // The first row sets the width that the other rows must match.
      EXPECT_EQ(row.size(), drawing.front().size()) << row;
      for (char pixel : row) {
        EXPECT_TRUE(pixel == RoomGlyphArt::transparent || palette.count(pixel)) << "'" << pixel << "' in " << row;
      }
    }
  }
}

TEST(RoomGlyphArt, Sizes) {
  // Width comes from the first row and height from the number of rows, so the pairs below read
  // width first: Size{7, 11} is 7 across and 11 down.
  const auto size = [](const Drawing& drawing) { return std::make_pair(drawing.front().size(), drawing.size()); };
  using Size = std::pair<size_t, size_t>;
  EXPECT_EQ(size(RoomGlyphArt::plaque()), (Size{15, 15}));
  for (RoomGlyph glyph : allCases<RoomGlyph>()) EXPECT_EQ(size(RoomGlyphArt::rows(glyph)), (Size{9, 9}));
  EXPECT_EQ(size(RoomGlyphArt::glint()), (Size{5, 5}));
  EXPECT_EQ(size(RoomGlyphArt::smallGlint()), (Size{3, 3}));
  EXPECT_EQ(size(RoomGlyphArt::attention()), (Size{7, 11}));
  EXPECT_EQ(size(RoomGlyphArt::count(5)), (Size{11, 9}));
  EXPECT_EQ(RoomGlyphArt::palette().at('a'), (RoomGlyphArt::Colour{226, 58, 48}));
  EXPECT_EQ(RoomGlyphArt::palette().at('h'), (RoomGlyphArt::Colour{255, 255, 255}));
}

TEST(RoomGlyphArt, GlyphIsDrawnOntoThePlaqueAtTheInset) {
  for (RoomGlyph glyph : allCases<RoomGlyph>()) {
    const Drawing& bare = RoomGlyphArt::plaque();
    const Drawing& art = RoomGlyphArt::rows(glyph);
    const Drawing drawn = RoomGlyphArt::plaque(glyph);
    // Indexing drawn[r] below relies on the two drawings having the same number of rows.
    ASSERT_EQ(drawn.size(), bare.size());
    for (size_t r = 0; r < bare.size(); ++r) {
      for (size_t c = 0; c < bare[r].size(); ++c) {
        // A 9 by 9 glyph at column 3, row 2 covers columns 3 to 11 and rows 2 to 10. The lower
        // bounds are tested first because r - 2 on an unsigned row would wrap round for rows 0 and
        // 1.
        const bool underGlyph = r >= 2 && r < 2 + art.size() && c >= 3 && c < 3 + art[r - 2].size();
        const char glyphPixel = underGlyph ? art[r - 2][c - 3] : RoomGlyphArt::transparent;
        // A transparent glyph pixel leaves the plaque's own pixel in place; it does not cut a hole
        // in it.
        const char expected = glyphPixel == RoomGlyphArt::transparent ? bare[r][c] : glyphPixel;
        EXPECT_EQ(drawn[r][c], expected) << rawValue(glyph) << " at row " << r << ", column " << c;
      }
    }
  }
  const Drawing terminal = RoomGlyphArt::plaque(RoomGlyph::terminal);
  // Literal pixels tie the result to known art, as the loop above only compares drawings with each
  // other. Row 3, column 3 of the plaque is row 1, column 0 of the glyph.
  EXPECT_EQ(terminal[3][3], 'g');
  EXPECT_EQ(terminal[3][4], 'g');
  EXPECT_EQ(terminal[3][5], 'c');
  EXPECT_EQ(RoomGlyphArt::inset.x, 3);
  EXPECT_EQ(RoomGlyphArt::inset.y, 2);
}

TEST(RoomGlyphArt, CountBadgeIsClampedIntoOneToNine) {
  EXPECT_EQ(RoomGlyphArt::count(0), RoomGlyphArt::count(1));
  EXPECT_EQ(RoomGlyphArt::count(-4), RoomGlyphArt::count(1));
  // The extreme values must clamp like any other; negating the smallest int64_t on the way would
  // overflow.
  EXPECT_EQ(RoomGlyphArt::count(std::numeric_limits<int64_t>::min()), RoomGlyphArt::count(1));
  EXPECT_EQ(RoomGlyphArt::count(12), RoomGlyphArt::count(9));
  EXPECT_EQ(RoomGlyphArt::count(std::numeric_limits<int64_t>::max()), RoomGlyphArt::count(9));
  // Equal drawings collapse in a set, so a final size of nine proves that no two digits look
  // alike.
  std::set<Drawing> distinct;
  for (int64_t n = 1; n <= 9; ++n) {
    const Drawing badge = RoomGlyphArt::count(n);
    distinct.insert(badge);
    // White on dark inside a dark outline: no transparent pixel inside the frame.
    for (size_t r = 1; r + 1 < badge.size(); ++r) {
      // Taking size - 2 characters from index 1 drops both side columns: an 11 wide row leaves
      // columns 1 to 9 to search.
      EXPECT_EQ(badge[r].substr(1, badge[r].size() - 2).find(RoomGlyphArt::transparent), std::string::npos) << n;
    }
    EXPECT_EQ(badge.front(), badge.back());
  }
  EXPECT_EQ(distinct.size(), 9u);
}

TEST(RoomGlyphArt, AllListsEighteenDrawingsInLoadingOrder) {
  const auto& all = RoomGlyphArt::all();
  // Five glyphs on plaques, the empty plaque, two glints, the attention mark and nine counts make
  // 18. The size is asserted first because the checks below index without a bound.
  ASSERT_EQ(all.size(), 18u);
  // One running index goes through all the groups, so inserting or moving a drawing shifts every
  // later check.
  size_t index = 0;
  for (RoomGlyph glyph : allCases<RoomGlyph>()) EXPECT_EQ(all[index++], RoomGlyphArt::plaque(glyph));
  EXPECT_EQ(all[index++], RoomGlyphArt::plaque());
  EXPECT_EQ(all[index++], RoomGlyphArt::glint());
  EXPECT_EQ(all[index++], RoomGlyphArt::smallGlint());
  EXPECT_EQ(all[index++], RoomGlyphArt::attention());
  for (int64_t n = 1; n <= 9; ++n) EXPECT_EQ(all[index++], RoomGlyphArt::count(n)) << n;
}

}  // namespace roomGlyphTests
}  // namespace
}  // namespace vessamire
