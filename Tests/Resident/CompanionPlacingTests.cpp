/*
 * Checks how RoomCompanions hands out spots in the resident's room to coding agents: who gets a
 * place, where it is and which way the companion there faces. Most tests go through a local
 * place() that fills in defaults, then compare the result as "agent@spot" strings, so order counts
 * as much as position. Where stability matters, the placements of one call go back in as the
 * keeping argument of the next, since that argument is what carries earlier places over. The last
 * two tests call huddleSpot and facing directly, with tiles chosen so that one rule at a time
 * decides.
 */
#include <gtest/gtest.h>

#include <set>

#include "Resident/RoomCompanions.h"
#include "SpotPrinting.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace companionPlacingTests {

using Layer = RoomPlacement::Layer;
using Spot = CompanionSpot;
using Floor = CompanionFloor;
using Placement = CompanionPlacement;
using Status = AgentPanelStatus;

// A five by five grid without pieces, so no desk, perch or hiding place influences the spots
// unless a test supplies its own floor.
Floor emptyFloor() { return Floor({5, 5}, Floor::Placements{}, {}); }

// Without a project the agent has no mates to huddle with. The kind is fixed, as the placement
// tests vary status, project and listing order instead.
CompanionAgent agent(std::string id, Status status, std::optional<std::string> project = std::nullopt) {
  return CompanionAgent{std::move(id), AgentKind::claudeCode, status, std::move(project), std::nullopt, {}};
}

// Puts the floor last because few tests change it; those that do must spell out the limit before
// it. The order of parameters differs from RoomCompanions::place, which takes the floor second.
std::vector<Placement> place(const std::vector<CompanionAgent>& agents, const std::vector<Placement>& keeping = {},
                             const std::optional<Spot>& resident = std::nullopt, const RoomCompanions::SpotIDs& reserved = {},
                             int64_t most = RoomCompanions::limit, const Floor& floor = emptyFloor()) {
  return RoomCompanions::place(agents, floor, keeping, resident, reserved, most);
}

// "agent@spot" per placement, in result order.
std::vector<std::string> where(const std::vector<Placement>& placements) {
  std::vector<std::string> result;
  for (const auto& placement : placements) result.push_back(placement.id + "@" + placement.spot.id);
  return result;
}

// Two waiting mates land on neighbouring spots and turn toward each other. The spot "right" has no
// facing of its own, as the next test shows, so frontRight here comes from having a mate at
// "corner".
TEST(CompanionPlacing, MatesOfOneProjectHuddle) {
  const auto placements = place({agent("a", Status::waiting, "p"), agent("b", Status::waiting, "p")});
  ASSERT_EQ(where(placements), (std::vector<std::string>{"a@right", "b@corner"}));
  EXPECT_EQ(placements[0].facing, Facing::frontRight);
  EXPECT_EQ(placements[1].facing, Facing::frontLeft);
  EXPECT_EQ(placements[0].spot, Spot::right());
  EXPECT_EQ(placements[1].spot, Spot::corner());
  EXPECT_EQ(placements[0].companion, AgentCompanion(AgentKind::claudeCode, AgentCompanion::Pose::happy));
}

// Same statuses as above, but two projects: b now goes to "back" instead of "corner", and each
// companion shows its spot's own facing, which for "right" is none.
TEST(CompanionPlacing, DifferentProjectsFaceTheirOwnWay) {
  const auto placements = place({agent("a", Status::waiting, "p"), agent("b", Status::waiting, "q")});
  ASSERT_EQ(where(placements), (std::vector<std::string>{"a@right", "b@back"}));
  EXPECT_EQ(placements[0].facing, std::nullopt);
  EXPECT_EQ(placements[1].facing, Facing::frontRight);
}

// A project with two or more agents counts as busy and is kept apart from the others. With a and b
// both in p, c passes over "back" and takes "right"; with a alone in p, c takes "back".
TEST(CompanionPlacing, BusyProjectsKeepApart) {
  const auto placements =
      place({agent("a", Status::idle, "p"), agent("b", Status::idle, "p"), agent("c", Status::idle, "q")});
  EXPECT_EQ(where(placements), (std::vector<std::string>{"a@nook", "b@bedside", "c@right"}));
  // Two lone projects need no room between them.
  EXPECT_EQ(where(place({agent("a", Status::idle, "p"), agent("c", Status::idle, "q")})),
            (std::vector<std::string>{"a@nook", "c@back"}));
  // An agent of a busy project keeps away from every other project, even
  // from one that is alone.
  const std::vector<Placement> cInTheNook = {Placement(agent("c", Status::idle, "q"), Spot::nook())};
  // c holds the nook through the keeping list, so the two calls differ just in b. Alone, a settles
  // for "back"; once b joins p, a moves off to "right" with b beside it. b has ended, so an ended
  // mate is enough to make a project busy.
  EXPECT_EQ(where(place({agent("c", Status::idle, "q"), agent("a", Status::idle, "p")}, cInTheNook)),
            (std::vector<std::string>{"c@nook", "a@back"}));
  EXPECT_EQ(where(place({agent("c", Status::idle, "q"), agent("a", Status::idle, "p"), agent("b", Status::ended, "p")},
                        cInTheNook)),
            (std::vector<std::string>{"c@nook", "a@right", "b@corner"}));
}

// Results run waiting, working, idle, ended, and equal statuses keep their listing order, hence
// wait1 before wait2. The default limit lets four of the five through, so "ended" drops out
// although it is listed first.
TEST(CompanionPlacing, MostUrgentFirstUpToTheLimit) {
  const auto placements = place({agent("ended", Status::ended), agent("wait1", Status::waiting),
                                 agent("work", Status::working), agent("idle", Status::idle),
                                 agent("wait2", Status::waiting)});
  EXPECT_EQ(where(placements), (std::vector<std::string>{"wait1@right", "wait2@back", "work@nook", "idle@front"}));
}

TEST(CompanionPlacing, NoLimitNoCompanions) {
  const std::vector<CompanionAgent> agents = {agent("a", Status::waiting), agent("b", Status::idle)};
  // A negative limit must mean nobody. Converted to an unsigned size, -1 would turn into a huge
  // limit and admit everyone, and the extreme values also catch arithmetic that overflows.
  for (int64_t most : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min()}) {
    EXPECT_TRUE(place(agents, {}, std::nullopt, {}, most).empty()) << most;
  }
  EXPECT_EQ(place(agents, {}, std::nullopt, {}, std::numeric_limits<int64_t>::max()).size(), 2u);
  EXPECT_TRUE(place({}).empty());
}

// Duplicates are dropped before urgency is weighed. Were the list sorted first, the waiting entry
// would win and the agent would stand at "right" instead of the nook.
TEST(CompanionPlacing, AnAgentListedTwiceIsPlacedOnceAsItsFirstEntry) {
  const auto placements = place({agent("a", Status::idle), agent("a", Status::waiting)});
  ASSERT_EQ(placements.size(), 1u);
  EXPECT_EQ(placements[0].status, Status::idle);
  EXPECT_EQ(placements[0].spot, Spot::nook());
}

// Agents that had a place come first within their status, in the order they are listed now, not in
// the order of the old placements: the third call lists a before b while its keeping list has b
// first.
TEST(CompanionPlacing, PlacesAreKeptWhileTheStatusHolds) {
  const auto first = place({agent("a", Status::idle), agent("b", Status::idle)});
  ASSERT_EQ(where(first), (std::vector<std::string>{"a@nook", "b@back"}));
  // Listed the other way round, each stays where it stood.
  const auto second = place({agent("b", Status::idle), agent("a", Status::idle)}, first);
  EXPECT_EQ(where(second), (std::vector<std::string>{"b@back", "a@nook"}));
  // A newcomer without a place comes after those who had one.
  const auto third = place({agent("c", Status::idle), agent("a", Status::idle), agent("b", Status::idle)}, second);
  EXPECT_EQ(where(third), (std::vector<std::string>{"a@nook", "b@back", "c@right"}));
  // A companion on a tile spot keeps that too.
  const std::vector<Placement> onTile = {Placement(agent("a", Status::idle), Spot::onTile(3, 1))};
  EXPECT_EQ(where(place({agent("a", Status::idle)}, onTile)), (std::vector<std::string>{"a@tile-3-1"}));
}

// Going from idle to waiting costs b its spot at "back" and moves it ahead of a, whose status and
// place are unchanged.
TEST(CompanionPlacing, APlaceIsLostWhenTheStatusChanges) {
  const auto before = place({agent("a", Status::idle), agent("b", Status::idle)});
  const auto after = place({agent("b", Status::waiting), agent("a", Status::idle)}, before);
  EXPECT_EQ(where(after), (std::vector<std::string>{"b@right", "a@nook"}));
  // The old placement still puts the agent ahead of a newcomer of its status.
  const auto ahead = place({agent("c", Status::waiting), agent("a", Status::waiting)}, before);
  EXPECT_EQ(where(ahead), (std::vector<std::string>{"a@right", "c@back"}));
}

TEST(CompanionPlacing, APlaceIsLostWhenItsSpotMoves) {
  const Floor withBed({5, 5}, Floor::Placements{{"bed", {1, 3, Layer::object, {}}}}, {});
  const auto before = place({agent("a", Status::ended)}, {}, std::nullopt, {}, 4, withBed);
  ASSERT_EQ(where(before), (std::vector<std::string>{"a@bedside"}));
  // A spot is kept only when it is offered exactly as it was.
  Spot shifted = Spot::bedside();
  // The id stays "bedside" while the column differs, so matching on the id alone would wrongly
  // keep this spot. The whole spot has to be equal.
  shifted.column += 1;
  const std::vector<Placement> elsewhere = {Placement(agent("a", Status::ended), shifted)};
  const auto after = place({agent("a", Status::ended)}, elsewhere, std::nullopt, {}, 4, withBed);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].spot, Spot::bedside());
}

// Reserving beats keeping: a already stood at "right" with an unchanged status and still has to
// leave it.
TEST(CompanionPlacing, ReservedSpotsAreNeverHandedOut) {
  const std::vector<Placement> stoodThere = {Placement(agent("a", Status::waiting), Spot::right())};
  const auto placements = place({agent("a", Status::waiting), agent("b", Status::waiting)}, stoodThere, std::nullopt,
                                {"right", "back"});
  EXPECT_EQ(where(placements), (std::vector<std::string>{"a@nook", "b@front"}));
}

TEST(CompanionPlacing, TheKeepersSpotAndTileAreNeverHandedOut) {
  // The keeper on the tile under "right" and "corner" takes both, and
  // whichever spot shares its id.
  Spot keeper = Spot::onTile(4, 4);
  // Tile and id now point at different spots, so a single keeper exercises both rules: "back" goes
  // by its id, "right" and "corner" by their tile.
  keeper.id = "back";
  const std::vector<Placement> stoodThere = {Placement(agent("a", Status::waiting), Spot::right()),
                                             Placement(agent("b", Status::waiting), Spot::corner())};
  const auto placements =
      place({agent("a", Status::waiting, "p"), agent("b", Status::waiting, "p"), agent("c", Status::waiting)},
            stoodThere, keeper);
  for (const auto& placement : placements) {
    EXPECT_NE(placement.spot.id, "back");
    // Goes by tile rather than id, since several spots can share one tile and an id check would
    // miss the neighbours.
    EXPECT_NE(Floor::tile(placement.spot), (RoomTile{4, 4})) << placement.spot.id;
  }
  EXPECT_EQ(where(placements), (std::vector<std::string>{"a@nook", "b@bedside", "c@tile-4-3"}));
}

// The one-tile floor offers two spots to five agents. The limit of 10 is not what stops the rest;
// they are left out of the result without an error.
TEST(CompanionPlacing, ExtraAgentsGetNoPlaceAndNoSpotIsSharedTwice) {
  const Floor tiny({1, 1}, Floor::Placements{}, {});
  std::vector<CompanionAgent> agents;
  for (int i = 0; i < 5; ++i) agents.push_back(agent("a" + std::to_string(i), Status::waiting, i < 3 ? "p" : "q"));
  const auto placements = place(agents, {}, std::nullopt, {}, 10, tiny);
  EXPECT_EQ(where(placements), (std::vector<std::string>{"a0@corner", "a1@tile-0-0"}));

  std::vector<CompanionAgent> crowd;
  // Cycles through four statuses and three projects, so all twelve combinations occur within the
  // first 12 agents and repeat after that.
  for (int i = 0; i < 40; ++i) crowd.push_back(agent("c" + std::to_string(i), static_cast<Status>(i % 4), "p" + std::to_string(i % 3)));
  const auto many = place(crowd, {}, std::nullopt, {}, 40);
  std::set<std::string> spotIDs;
  // insert() reports false in its second member when the id is already in the set, so a spot given
  // out twice fails here and is named.
  for (const auto& placement : many) EXPECT_TRUE(spotIDs.insert(placement.spot.id).second) << placement.spot.id;
  EXPECT_LT(many.size(), crowd.size());
  // A loose lower bound: it catches a floor that stops filling early, without fixing the exact
  // number of spots.
  EXPECT_GE(many.size(), 20u);
}

// The desk has room for one. c is a mate of a, but sharing a project does not bring it to the desk
// either.
TEST(CompanionPlacing, TheDeskGoesToTheFirstWorkingAgent) {
  const Floor floor = Floor::standard({"laptop"});
  const auto placements =
      place({agent("a", Status::working, "p"), agent("b", Status::working, "q"), agent("c", Status::working, "p")}, {},
            std::nullopt, {}, 4, floor);
  ASSERT_EQ(placements.size(), 3u);
  EXPECT_EQ(placements[0].spot, Spot::laptop());
  EXPECT_EQ(placements[0].facing, Facing::frontRight);  // the desk keeps its own facing, mates or not
  EXPECT_NE(placements[1].spot.id, "laptop");
  EXPECT_NE(placements[2].spot.id, "laptop");
  // A reserved desk is the keeper's business, not a working agent's.
  const auto reserved = place({agent("a", Status::working)}, {}, std::nullopt, {"laptop"}, 4, floor);
  EXPECT_EQ(where(reserved), (std::vector<std::string>{"a@back"}));
}

// The desk spot is worked out from where the laptop stands, so it is compared with desk() instead
// of fixed coordinates. The laptop faces frontLeft and the companion frontRight.
TEST(CompanionPlacing, TheDeskFollowsAMovedLaptop) {
  const Floor moved({5, 5}, Floor::Placements{{"laptop", {3, 1, Layer::object, Facing::frontLeft}}}, {});
  const auto first = place({agent("a", Status::working)}, {}, std::nullopt, {}, 4, moved);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].spot, *moved.desk());
  EXPECT_EQ(first[0].facing, Facing::frontRight);
  // Kept while the laptop stays; when it moves on, so does the companion.
  EXPECT_EQ(place({agent("a", Status::working)}, first, std::nullopt, {}, 4, moved), first);
  // Only the laptop's column changes, from 3 to 1. The old desk spot is then no longer offered as
  // it was, so the kept placement gives way to the new one.
  const Floor again({5, 5}, Floor::Placements{{"laptop", {1, 1, Layer::object, Facing::frontLeft}}}, {});
  const auto second = place({agent("a", Status::working)}, first, std::nullopt, {}, 4, again);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].spot, *again.desk());
  EXPECT_NE(second[0].spot, first[0].spot);
}

TEST(CompanionPlacing, PanelRowsAndUnlockedPieces) {
  AgentPanelModel::Row waiting;
  waiting.id = "codex:1";
  waiting.kind = AgentKind::codex;
  waiting.title = "vessamire";
  waiting.status = Status::waiting;
  // Copied from the first row, so the two differ in id and kind only and count as mates of one
  // project, even though different tools run them.
  AgentPanelModel::Row mate = waiting;
  mate.id = "pi:2";
  mate.kind = AgentKind::pi;
  const auto placements = RoomCompanions::place(std::vector{waiting, mate}, RoomCompanions::PieceIDs{"laptop"}, {}, {});
  EXPECT_EQ(where(placements), (std::vector<std::string>{"codex:1@right", "pi:2@corner"}));
  EXPECT_EQ(placements[1].companion, AgentCompanion(AgentKind::pi, Status::waiting));
  AgentPanelModel panel = AgentPanelModel::empty();
  panel.rows = {waiting, mate};
  EXPECT_EQ(RoomCompanions::agents(panel), (std::vector{RoomCompanions::agent(waiting), RoomCompanions::agent(mate)}));
  // Going through agents(panel) has to give the same placements as passing the rows directly, so
  // the two overloads cannot drift apart.
  EXPECT_EQ(RoomCompanions::place(RoomCompanions::agents(panel),
                                  RoomCompanions::PieceIDs{"laptop"}, {}, {}),
            placements);
}

// Grades, best first: plain, near a stranger, a perch, hidden. Each call below drops the best
// candidate left, so the next grade has to win, and a hidden spot is still better than none.
TEST(CompanionPlacing, HuddleSpotGrades) {
  const Floor floor({5, 5}, Floor::Placements{{"plant", {2, 2, Layer::object, {}}}, {"lantern", {3, 1, Layer::object, {}}}}, {});
  const Spot hidden = Spot::back();              // behind the tall plant
  const Spot perch = Spot::perch(3, 1);          // on the lantern
  // One tile along the grid measures √1.25, about 1.1 as drawn, so four tiles make 4.5. This spot
  // and the plain one are equally far from the mate; the stranger alone separates them.
  const Spot nearStranger = Spot::onTile(4, 0);  // 1.1 from the stranger, 4.5 from the mate
  const Spot plain = Spot::onTile(0, 4);         // 4.5 from the mate, 7 from the stranger
  ASSERT_TRUE(floor.isHidden(hidden));
  ASSERT_TRUE(floor.isPerch(perch));
  const std::vector<Spot> mates = {Spot::onTile(0, 0)};
  const std::vector<Spot> strangers = {Spot::onTile(4, 1)};
  EXPECT_EQ(RoomCompanions::huddleSpot({hidden, perch, nearStranger, plain}, mates, strangers, floor), plain);
  EXPECT_EQ(RoomCompanions::huddleSpot({hidden, perch, nearStranger}, mates, strangers, floor), nearStranger);
  EXPECT_EQ(RoomCompanions::huddleSpot({hidden, perch}, mates, strangers, floor), perch);
  EXPECT_EQ(RoomCompanions::huddleSpot({hidden}, mates, strangers, floor), hidden);
  EXPECT_EQ(RoomCompanions::huddleSpot({}, mates, strangers, floor), std::nullopt);
  // Equal grades: the nearer mate, then the earlier candidate.
  EXPECT_EQ(RoomCompanions::huddleSpot({Spot::onTile(0, 4), Spot::onTile(2, 0)}, mates, {}, floor), Spot::onTile(2, 0));
  // Both tiles lie √1.25 from the mate at (0, 0), so list order is all that is left to decide. The
  // next line swaps them and expects the other winner.
  EXPECT_EQ(RoomCompanions::huddleSpot({Spot::onTile(0, 1), Spot::onTile(1, 0)}, mates, {}, floor), Spot::onTile(0, 1));
  EXPECT_EQ(RoomCompanions::huddleSpot({Spot::onTile(1, 0), Spot::onTile(0, 1)}, mates, {}, floor), Spot::onTile(1, 0));
}

// Left and right are meant on screen, where a tile's place across follows column minus row: (0, 3)
// gives -3 and lies left, (4, 1) gives 3 and lies right, (2, 2) gives 0 and leaves the facing
// alone. With several mates the nearest decides, so (1, 4) outweighs (4, 0) for "front".
TEST(CompanionPlacing, FacingTowardTheNearestMate) {
  struct Case { const char* name; Spot spot; std::vector<Spot> toward; std::optional<Facing> facing; };
  const Case cases[] = {
      {"no mates: own facing", Spot::back(), {}, Facing::frontRight},
      {"mate to the left on screen", Spot::back(), {Spot::onTile(0, 3)}, Facing::frontLeft},
      {"mate to the right on screen", Spot::front(), {Spot::onTile(4, 1)}, Facing::frontRight},
      {"nearest decides", Spot::front(), {Spot::onTile(4, 0), Spot::onTile(1, 4)}, Facing::frontLeft},
      {"straight ahead: own facing", Spot::back(), {Spot::onTile(2, 2)}, Facing::frontRight},
      {"the desk never turns", Spot::laptop(), {Spot::onTile(0, 4)}, Facing::frontRight},
  };
  for (const auto& c : cases) EXPECT_EQ(RoomCompanions::facing(c.spot, c.toward), c.facing) << c.name;
}

}  // namespace companionPlacingTests
}  // namespace
}  // namespace vessamire
