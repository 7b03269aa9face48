/*
 * Checks how sub-agents become wisps around their companion, how those wisps orbit, and when the
 * companion's body hides them. The placement tests run through play, which feeds each layout's
 * groups into the next one, so that kept slots and the three kinds of change can be compared as
 * short strings. The later tests follow a wisp into its Orbit, whose Offset then goes to an
 * Occluder that answers from the spirit's pixels. The last test covers the wisp's own drawing and
 * colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "Resident/RoomWispArt.h"
#include "Resident/RoomWisps.h"
#include "SpotPrinting.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomWispsTests {

using Status = AgentPanelStatus;
using Spot = CompanionSpot;
using Wisp = RoomWisps::Wisp;
using Group = RoomWisps::Group;
using Offset = RoomWisps::Orbit::Offset;
using Lines = std::vector<std::string>;

// Every agent here is of the codex kind, and it works unless a test passes another status.
CompanionAgent agent(std::string id, std::vector<std::string> subAgents, Status status = Status::working) {
  return CompanionAgent{std::move(id), AgentKind::codex, status, std::nullopt, std::nullopt, std::move(subAgents)};
}

// "parent@spot sub:slot … +extra" per group.
Lines describe(const std::vector<Group>& groups) {
  // The lines keep the order of groups and wisps, so a comparison also fails when the right wisps
  // come in the wrong order.
  Lines lines;
  for (const Group& group : groups) {
    std::ostringstream line;
    line << group.parentID << "@" << group.spot.id;
    for (const Wisp& wisp : group.wisps) line << " " << wisp.subAgentID << ":" << wisp.slot;
    line << " +" << group.extra;
    lines.push_back(line.str());
  }
  return lines;
}

// "parent/sub:slot" per wisp.
Lines describe(const std::vector<Wisp>& wisps) {
  Lines lines;
  for (const Wisp& wisp : wisps) lines.push_back(wisp.id() + ":" + std::to_string(wisp.slot));
  return lines;
}

// One layout: the agents, where their companions stand, and what the wisps
// must be and how they must have changed since the layout before.
struct Layout {
  // The order of this list and of each agent's sub-agents matters, since free slots are handed out
  // in it.
  std::vector<CompanionAgent> agents;
  std::vector<std::pair<std::string, Spot>> spots;  // agent id → spot
  Lines groups;
  // Budding wisps are new at their spot, absorbing ones belong to a sub-agent that has finished,
  // and leaving ones lose their place for another reason. The first are named with their new slot,
  // the other two with the slot they had.
  Lines budding;
  Lines absorbing;
  Lines leaving;
  // Stands last so that a layout can leave it out and get the usual limit.
  int64_t limit = RoomWisps::limit;
};

// Runs the layouts in order as one history. The first starts from no groups, so all of its wisps
// count as budding.
void play(const char* name, const std::vector<Layout>& layouts) {
  std::vector<Group> previous;
  for (size_t step = 0; step < layouts.size(); ++step) {
    const Layout& layout = layouts[step];
    std::vector<CompanionPlacement> placements;
    for (const auto& [id, spot] : layout.spots) {
      // Each id in spots must also be in the same layout's agents, because the result of the
      // search is dereferenced without a check for the end.
      const auto found = std::find_if(layout.agents.begin(), layout.agents.end(),
                                      [&](const CompanionAgent& agent) { return agent.id == id; });
      placements.emplace_back(*found, spot);
    }
    const auto groups = RoomWisps::place(layout.agents, placements, previous, layout.limit);
    EXPECT_EQ(describe(groups), layout.groups) << name << ", layout " << step;
    // Takes the groups from before and after this layout, so previous may be replaced only once
    // the changes have been compared.
    const auto changes = RoomWisps::changes(previous, groups, layout.agents, placements);
    EXPECT_EQ(describe(changes.budding), layout.budding) << name << ", layout " << step;
    EXPECT_EQ(describe(changes.absorbing), layout.absorbing) << name << ", layout " << step;
    EXPECT_EQ(describe(changes.leaving), layout.leaving) << name << ", layout " << step;
    previous = groups;
  }
}

// Repeats of x take no slot and do not count as extra either: four entries give two wisps and +0.
TEST(RoomWisps, RepeatedSubAgentGetsOneWisp) {
  play("repeated id", {
                          {{agent("a", {"x", "x", "y", "x"})}, {{"a", Spot::back()}}, {"a@back x:0 y:1 +0"},
                           {"a/x:0", "a/y:1"}, {}, {}},
                      });
}

// Slots are sticky. When q frees slot 1, s moves up from the extras into it, while r stays at 2
// instead of closing the gap.
TEST(RoomWisps, FourSubAgentsForThreeSlots) {
  play("four for three",
       {
           {{agent("a", {"p", "q", "r", "s"})}, {{"a", Spot::back()}}, {"a@back p:0 q:1 r:2 +1"},
            {"a/p:0", "a/q:1", "a/r:2"}, {}, {}},
           // q finishes: s takes its slot, the others keep theirs.
           {{agent("a", {"p", "r", "s"})}, {{"a", Spot::back()}}, {"a@back p:0 s:1 r:2 +0"}, {"a/s:1"}, {"a/q:1"}, {}},
           // The order of the list no longer matters to those that have a wisp.
           {{agent("a", {"t", "r", "s", "p"})}, {{"a", Spot::back()}}, {"a@back p:0 s:1 r:2 +1"}, {}, {}, {}},
       });
}

// The kept x holds slot 0 although y now comes before it. The newcomers fill slots 1 and 2 in list
// order, and w is left over as the one extra.
TEST(RoomWisps, NewSubAgentsJoinAKeptOne) {
  play("joining", {
                      {{agent("a", {"x"})}, {{"a", Spot::back()}}, {"a@back x:0 +0"}, {"a/x:0"}, {}, {}},
                      {{agent("a", {"y", "x", "z", "w"})},
                       {{"a", Spot::back()}},
                       {"a@back x:0 y:1 z:2 +1"},
                       {"a/y:1", "a/z:2"},
                       {},
                       {}},
                  });
}

// Slots are kept only at the same spot. After a moves, its old wisps leave and new ones bud in
// list order, so y gets slot 0 where it had 1. Companion b stays put, and its z appears in no list
// of changes.
TEST(RoomWisps, CompanionThatMovesGetsItsWispsAnew) {
  play("moves", {
                    {{agent("a", {"x", "y"}), agent("b", {"z"})},
                     {{"a", Spot::back()}, {"b", Spot::nook()}},
                     {"a@back x:0 y:1 +0", "b@nook z:0 +0"},
                     {"a/x:0", "a/y:1", "b/z:0"},
                     {},
                     {}},
                    {{agent("a", {"y", "x"}), agent("b", {"z"})},
                     {{"a", Spot::right()}, {"b", Spot::nook()}},
                     {"a@right y:0 x:1 +0", "b@nook z:0 +0"},
                     {"a/y:0", "a/x:1"},
                     {},
                     {"a/x:0", "a/y:1"}},
                });
}

// A companion without sub-agents gets no group at all. Its wisps are absorbed, not lost, because
// the agent still works at the same spot.
TEST(RoomWisps, SubAgentsThatAllFinishAreAbsorbed) {
  play("all finish", {
                         {{agent("a", {"x", "y"})}, {{"a", Spot::back()}}, {"a@back x:0 y:1 +0"}, {"a/x:0", "a/y:1"}, {}, {}},
                         {{agent("a", {})}, {{"a", Spot::back()}}, {}, {}, {"a/x:0", "a/y:1"}, {}},
                     });
}

// The sub-agents are still listed here, so it is the parent's ended status alone that removes the
// group and makes the wisps leave.
TEST(RoomWisps, EndedPlacementsWispsLeave) {
  play("ended", {
                    {{agent("a", {"x", "y"})}, {{"a", Spot::back()}}, {"a@back x:0 y:1 +0"}, {"a/x:0", "a/y:1"}, {}, {}},
                    {{agent("a", {"x", "y"}, Status::ended)}, {{"a", Spot::back()}}, {}, {}, {}, {"a/x:0", "a/y:1"}},
                });
}

// A wisp cut by the limit leaves instead of being absorbed, since its sub-agent is still working.
// At limit 0 the group remains with no wisps and both sub-agents as extras, and -4 behaves the
// same. The largest limit brings both back without overflowing.
TEST(RoomWisps, WispLostToALowerLimitLeaves) {
  play("lower limit", {
                          {{agent("a", {"x", "y"})}, {{"a", Spot::back()}}, {"a@back x:0 y:1 +0"}, {"a/x:0", "a/y:1"}, {}, {}},
                          {{agent("a", {"x", "y"})}, {{"a", Spot::back()}}, {"a@back x:0 +1"}, {}, {}, {"a/y:1"}, 1},
                          {{agent("a", {"x", "y"})}, {{"a", Spot::back()}}, {"a@back +2"}, {}, {}, {"a/x:0"}, 0},
                          {{agent("a", {"x", "y"})}, {{"a", Spot::back()}}, {"a@back +2"}, {}, {}, {}, -4},
                          {{agent("a", {"x", "y"})},
                           {{"a", Spot::back()}},
                           {"a@back x:0 y:1 +0"},
                           {"a/x:0", "a/y:1"},
                           {},
                           {},
                           std::numeric_limits<int64_t>::max()},
                      });
}

TEST(RoomWisps, PlacementsWithoutAgentsAndFirstEntriesCount) {
  // Two agents share the id "a", and the first one decides: its x gets a wisp, while y and z of
  // the second appear nowhere.
  const std::vector<CompanionAgent> agents = {agent("a", {"x"}), agent("a", {"y", "z"})};
  // The ghost has a placement but no agent in the list, so it is skipped even though its own copy
  // names a sub-agent.
  const std::vector<CompanionPlacement> placements = {CompanionPlacement(agent("ghost", {"g"}), Spot::right()),
                                                      CompanionPlacement(agents[0], Spot::back())};
  const auto groups = RoomWisps::place(agents, placements, {});
  EXPECT_EQ(describe(groups), (Lines{"a@back x:0 +0"}));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].kind, AgentKind::codex);
  EXPECT_EQ(groups[0].status, Status::working);
  EXPECT_EQ(groups[0].spot, Spot::back());
  // A previous group handed back with a slot twice keeps its first wisp only.
  Group odd = groups[0];
  // Slot 0 is claimed by x first, so y loses its claim and is placed as a newcomer in slot 1. The
  // second entry for x is dropped because x already has a wisp.
  odd.wisps = {Wisp{"a", "x", 0}, Wisp{"a", "y", 0}, Wisp{"a", "x", 2}};
  const std::vector<CompanionAgent> two = {agent("a", {"x", "y"})};
  EXPECT_EQ(describe(RoomWisps::place(two, {CompanionPlacement(two[0], Spot::back())}, {odd})),
            (Lines{"a@back x:0 y:1 +0"}));
}

// Zero and negative counts give no text at all, and only a count of 1 takes the singular.
TEST(RoomWisps, Summary) {
  EXPECT_EQ(RoomWisps::summary(0), std::nullopt);
  EXPECT_EQ(RoomWisps::summary(-3), std::nullopt);
  EXPECT_EQ(RoomWisps::summary(1), "1 sub-agent working");
  EXPECT_EQ(RoomWisps::summary(2), "2 sub-agents working");
  EXPECT_EQ(RoomWisps::summary(12), "12 sub-agents working");
}

// The exact values pin an orbit to its id and slot, so a wisp keeps the same path wherever its
// orbit is built again.
TEST(RoomWisps, OrbitRowsBySlot) {
  EXPECT_EQ(RoomWisps::hash(""), 0xcbf29ce484222325u);
  EXPECT_EQ(RoomWisps::hash("a/x"), 0xe620a9190468a333u);
  const RoomWisps::Orbit zero("a/x", 0);
  EXPECT_DOUBLE_EQ(zero.phase, 0.5382999267578126);
  EXPECT_DOUBLE_EQ(zero.period, 6.646585937499999);
  EXPECT_EQ(zero.across, 15);
  EXPECT_EQ(zero.down, 5);
  EXPECT_EQ(zero.rise, -3);
  // Slots wrap around modulo 3 and never go negative: 3 is read as 0, and -1 as 2.
  EXPECT_EQ(RoomWisps::Orbit("a/x", 3), zero);
  const RoomWisps::Orbit minusOne("a/x", -1);
  EXPECT_DOUBLE_EQ(minusOne.phase, 0.6632999267578126);
  // The period is the same for both slots of this id, so its wisps keep their distance from each
  // other as they circle.
  EXPECT_EQ(minusOne.period, zero.period);
  EXPECT_EQ(minusOne.across, 12);
  EXPECT_EQ(minusOne.down, 4);
  EXPECT_EQ(minusOne.rise, -7);
  EXPECT_EQ(RoomWisps::Orbit("a/x", std::numeric_limits<int64_t>::min()).across, 16);  // −2^63 mod 3 is 1
  // The wisp's orbit is made from parent and sub-agent joined as "a/x", the same id as above.
  EXPECT_EQ((Wisp{"a", "x", 3}).orbit(), zero);

  // The numbers agree with x = across × cos and y = rise + down × sin, rounded, with the phase as
  // a share of a full turn. At rest that is 15 × -0.97, about -15, and -3 + 5 × -0.24, about -4.
  // The flag means behind the companion and is true where the sine is positive.
  EXPECT_EQ(zero.rest(), (Offset{-15, -4, false}));
  // After 1.5 the phase has grown by 1.5 / 6.6466 to about 0.764: 15 × 0.09 gives 1, and -3 - 5 ×
  // 0.996 gives -8.
  EXPECT_EQ(zero.offset(1.5), (Offset{1, -8, false}));
  EXPECT_EQ(zero.offset(3.2), (Offset{15, -2, true}));
  EXPECT_EQ(minusOne.offset(1.5), (Offset{9, -10, false}));
  EXPECT_EQ(minusOne.offset(3.2), (Offset{7, -4, true}));
  const RoomWisps::Orbit one("codex:1/sub-7", 1);
  EXPECT_EQ(one.rest(), (Offset{16, -5, false}));
  EXPECT_EQ(one.offset(1.5), (Offset{3, 2, true}));
}

// Many ids stand in for the spread of hash values. The slot stays within 0 to 2 because it also
// indexes rests directly.
TEST(RoomWisps, OrbitPeriodAndPhaseStayInTheirBounds) {
  for (int index = 0; index < 2000; ++index) {
    const std::string id = "agent-" + std::to_string(index) + "/sub";
    for (int64_t slot = 0; slot < 3; ++slot) {
      const RoomWisps::Orbit orbit(id, slot);
      EXPECT_GE(orbit.period, 5.632);
      EXPECT_LT(orbit.period, 7.168);
      EXPECT_GE(orbit.phase, RoomWisps::Orbit::rests[slot] - 0.012);
      EXPECT_LT(orbit.phase, RoomWisps::Orbit::rests[slot] + 0.012);
    }
  }
}

TEST(RoomWisps, OccluderCoversTheSpiritsPixels) {
  using Occluder = RoomWisps::Occluder;
  // The hood's tip, at column 1 of row 8, is on the left only.
  const Occluder hood(AgentKind::openCode, false, 1);
  EXPECT_TRUE(hood.covers(0, 0));  // the heart
  EXPECT_TRUE(hood.covers(-4, -3));
  EXPECT_FALSE(hood.covers(4, -3));
  // Mirroring swaps left and right about the heart, so the tip is now found at +4 and no longer at
  // -4.
  const Occluder mirrored(AgentKind::openCode, true, 1);
  EXPECT_FALSE(mirrored.covers(-4, -3));
  EXPECT_TRUE(mirrored.covers(4, -3));
  // Offsets are divided by the scale before the lookup: (-8, -6) at scale 2 is the same pixel as
  // (-4, -3) at scale 1.
  EXPECT_TRUE(Occluder(AgentKind::openCode, false, 2).covers(-8, -6));
  // A scale below 1 is 1.
  EXPECT_EQ(Occluder(AgentKind::openCode, false, 0).scale, 1);
  EXPECT_EQ(Occluder(AgentKind::openCode, false, -7).scale, 1);
  EXPECT_TRUE(Occluder(AgentKind::openCode, false, 0).covers(-4, -3));
  EXPECT_FALSE(Occluder(AgentKind::openCode, false, 0).covers(-8, -6));
  // Outside the spirit.
  EXPECT_FALSE(hood.covers(-5, 5));
  // With the heart at column 5 and row 5 of an 11 by 11 grid, 6 to the right is column 11 and 6
  // down is row 11, both just past the edge.
  EXPECT_FALSE(hood.covers(6, 0));
  EXPECT_FALSE(hood.covers(0, -6));
}

TEST(RoomWisps, OccluderCoversNothingAtPointsNoPixelHolds) {
  using Occluder = RoomWisps::Occluder;
  const double nan = std::nan("");
  const double infinity = std::numeric_limits<double>::infinity();
  // Points whose column or row is no integer; mirrored, the column would
  // have been taken from an integer that cannot be mirrored.
  const double points[][2] = {{nan, 0},      {0, nan},          {infinity, 0},      {-infinity, 0}, {0, infinity},
                              {0, -infinity}, {1e300, 0},       {-1e300, 0},        {0, 1e19},      {1e19, 0},
                              {-0x1p63 - 5.5, 0}, {0x1p63, 0}};
  // The last two points sit at the ends of int64_t. Doubles of that size are so far apart that
  // taking 5.5 from -0x1p63 changes nothing, and 0x1p63 is one more than the largest int64_t.
  for (bool isMirrored : {false, true}) {
    for (int64_t scale : {int64_t{1}, int64_t{3}}) {
      const Occluder occluder(AgentKind::claudeCode, isMirrored, scale);
      for (const auto& point : points) {
        EXPECT_FALSE(occluder.covers(point[0], point[1])) << point[0] << ", " << point[1] << " " << isMirrored;
      }
      // The flag is true here, so it is the lookup of the corners that must answer no, not the
      // test for being in front.
      EXPECT_FALSE(occluder.hides(Offset{nan, nan, true}));
      EXPECT_FALSE(occluder.hides(Offset{-infinity, 0, true}));
    }
  }
}

// Both conditions are needed: the same offset (0, 0) is hidden behind the spirit and visible in
// front of it.
TEST(RoomWisps, HiddenOnlyBehindAndCovered) {
  const RoomWisps::Occluder spirit(AgentKind::claudeCode, false, 1);
  EXPECT_TRUE(spirit.hides(Offset{0, 0, true}));
  EXPECT_FALSE(spirit.hides(Offset{0, 0, false}));
  EXPECT_FALSE(spirit.hides(Offset{-15, -4, false}));
  EXPECT_FALSE(spirit.hides(Offset{15, -2, true}));  // behind, but clear of the spirit
  // One corner of the unit square on the spirit is enough. Around (2, 0)
  // the corners fall on columns 7 and 8 of rows 5 and 6, and row 5
  // ("...obbbo...") is opaque at column 7; around (3, 0) on columns 8 and 9,
  // transparent on both rows.
  EXPECT_TRUE(spirit.hides(Offset{2, 0, true}));
  EXPECT_FALSE(spirit.hides(Offset{3, 0, true}));
  // The corners fall on column 10, which is transparent in rows 5 and 6, and on column 11, outside
  // the drawing.
  EXPECT_FALSE(spirit.hides(Offset{5, 0, true}));
  // Up is positive, so 3 up from the heart gives rows 2 and 3, and the corners at columns 3 and 4
  // are opaque there.
  EXPECT_TRUE(spirit.hides(Offset{-2, 3, true}));
}

TEST(RoomWispArt, RowsAndPalette) {
  EXPECT_EQ(RoomWispArt::rows(), (RoomGlyphArt::Drawing{".h.", "hch", ".h."}));
  // Passing a key keeps only that key's pixels, so the halo and the core can be drawn apart and
  // together still make the whole wisp.
  EXPECT_EQ(RoomWispArt::rows('h'), (RoomGlyphArt::Drawing{".h.", "h.h", ".h."}));
  EXPECT_EQ(RoomWispArt::rows('c'), (RoomGlyphArt::Drawing{"...", ".c.", "..."}));
  EXPECT_EQ(RoomWispArt::haloAlpha, 0.85);
  using Colour = RoomGlyphArt::Colour;
  EXPECT_EQ(RoomWispArt::palette(AgentKind::claudeCode),
            (RoomGlyphArt::Palette{{'h', Colour{246, 165, 121}}, {'c', Colour{255, 231, 206}}}));
  // Cursor's light is white: the core stays 255, the halo rounds up.
  EXPECT_EQ(RoomWispArt::palette(AgentKind::cursor),
            (RoomGlyphArt::Palette{{'h', Colour{242, 247, 253}}, {'c', Colour{255, 255, 255}}}));
}

}  // namespace roomWispsTests
}  // namespace
}  // namespace vessamire
