/*
 * Checks how the player steers the resident by keyboard and when that control ends. Characters
 * become commands, held keys add up to one heading, and the heading gives both the next tile and
 * the facing. From a tile and a heading the walk finds the piece being faced, and using that piece
 * leads to a resting spot and pose. The control timer is separate from this path and keeps its own
 * state. Grid steps are slanted on screen, which is why one arrow key changes both column and row.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GroundDrawing.h"
#include "Resident/ResidentPlace.h"
#include "Resident/ResidentWalk.h"
#include "SpotPrinting.h"

namespace vessamire {

// Stands outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup,
// which searches the namespace of the printed type.
inline void PrintTo(const ResidentWalk::Rest& rest, std::ostream* out) {
  PrintTo(rest.spot, out);
  *out << " facing " << (rest.spot.facing ? rawValue(*rest.spot.facing) : "none") << ", " << rawValue(rest.pose);
}

namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace residentWalkTests {

using Walk = ResidentWalk;
using Key = ResidentKey;
using Command = ResidentCommand;
using Heading = ResidentHeading;
using Target = ResidentWalk::Target;
using Rest = ResidentWalk::Rest;
using Layer = RoomPlacement::Layer;
using Pose = AgentCompanionPose;
using Floor = CompanionFloor;
using Spot = CompanionSpot;

// The whole string has to match one key, so a doubled letter gives nothing. The arrow keys arrive
// as private-use characters of three UTF-8 bytes each, so a check for a length of one byte would
// lose them. Carriage return and \x03 count as use, but a line feed does not.
TEST(ResidentWalk, KeysToCommands) {
  struct Case { std::string_view characters; std::optional<Command> command; };
  const Case table[] = {
      {"w", Command::move(Key::up)},         {"W", Command::move(Key::up)},
      {"\xEF\x9C\x80", Command::move(Key::up)},  // U+F700
      {"s", Command::move(Key::down)},       {"S", Command::move(Key::down)},
      {"\xEF\x9C\x81", Command::move(Key::down)},
      {"a", Command::move(Key::left)},       {"A", Command::move(Key::left)},
      {"\xEF\x9C\x82", Command::move(Key::left)},
      {"d", Command::move(Key::right)},      {"D", Command::move(Key::right)},
      {"\xEF\x9C\x83", Command::move(Key::right)},
      {" ", Command::use()},                 {"\r", Command::use()},
      {"\x03", Command::use()},              {"x", std::nullopt},
      {"", std::nullopt},                    {"ww", std::nullopt},
      {"\n", std::nullopt},                  {"\xEF\x9C\x84", std::nullopt},  // U+F704, a function key
  };
  for (const Case& c : table) EXPECT_EQ(Walk::command(c.characters), c.command) << c.characters;
}

// The steps of the held keys are added and each sum is cut to its sign: up and right give (0, -2),
// so (0, -1). A repeated key must count once; with up counted twice, up, up and right would sum to
// (-1, -3) and turn into (-1, -1). Opposite keys cancel, and a zero sum is no heading.
TEST(ResidentWalk, HeldKeysToHeadings) {
  struct Case { std::vector<Key> held; std::optional<Heading> heading; };
  const Case table[] = {
      {{Key::up}, Heading{-1, -1}},          {{Key::up, Key::up}, Heading{-1, -1}},
      {{Key::down}, Heading{1, 1}},          {{Key::left}, Heading{-1, 1}},
      {{Key::right}, Heading{1, -1}},        {{Key::up, Key::down}, std::nullopt},
      {{Key::up, Key::right}, Heading{0, -1}}, {{Key::left, Key::down}, Heading{0, 1}},
      {{Key::up, Key::left}, Heading{-1, 0}},  {{Key::down, Key::right}, Heading{1, 0}},
      {{Key::up, Key::up, Key::right}, Heading{0, -1}},
      {{Key::up, Key::down, Key::left}, Heading{-1, 1}},
      {{Key::up, Key::down, Key::left, Key::right}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : table) EXPECT_EQ(Walk::heading(c.held), c.heading) << c.held.size() << " keys";
}

// The sign of column minus row decides: positive is right on the screen, negative is left. For (1,
// 1) and (-1, -1) the difference is zero, a move straight down or up the screen, so there is no
// new facing.
TEST(ResidentWalk, FacingOfAStep) {
  struct Case { Heading heading; std::optional<Facing> facing; };
  const Case table[] = {
      {{1, 0}, Facing::frontRight}, {{0, 1}, Facing::frontLeft}, {{1, 1}, std::nullopt},
      {{-1, -1}, std::nullopt},     {{1, -1}, Facing::frontRight}, {{-1, 1}, Facing::frontLeft},
      {{0, -1}, Facing::frontRight}, {{-1, 0}, Facing::frontLeft}, {{0, 0}, std::nullopt},
  };
  for (const Case& c : table) EXPECT_EQ(Walk::facing(c.heading), c.facing) << c.heading.column << "," << c.heading.row;
}

// A piece without a use yields nothing, which lets the look for a faced piece pass over it.
TEST(ResidentWalk, UsesOfPieces) {
  using U = Walk::Use;
  struct Case { const char* piece; std::optional<U> use; };
  const Case table[] = {{"floor-cushion", U::sit}, {"beanbag", U::sit},    {"armchair", U::sit},
                        {"bed", U::sleep},         {"laptop", U::work},    {"bookshelf", U::stand},
                        {"small-bookcase", U::stand}, {"record-player", U::stand}, {"wood-stove", U::stand},
                        {"plant", std::nullopt},   {"mat", std::nullopt}};
  for (const Case& c : table) EXPECT_EQ(Walk::use(c.piece), c.use) << c.piece;
  EXPECT_EQ(Walk::footing("poster"), ResidentGround::Footing::walkable);
}

// Steps along the grid come before the diagonals, and within each group the smaller row and then
// the smaller column goes first. Other searches depend on this order to settle which of several
// neighbours is found.
TEST(ResidentWalk, AllHeadingsInSearchOrder) {
  const std::array<Heading, 8> expected = {{{0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
  EXPECT_EQ(Heading::all(), expected);
  EXPECT_TRUE((Heading{0, 1}.isAlongGrid()));
  EXPECT_FALSE((Heading{1, -1}.isAlongGrid()));
  // The step is plain addition without a check against the grid, so a tile such as (3, -1) can
  // come out and callers have to expect it.
  EXPECT_EQ((Heading{1, -1}.from({2, 0})), (RoomTile{3, -1}));
}

Floor trayFloor() {
  // The standard laptop at (2, 2) puts the tray on (1, 2).
  return Floor::standard({"laptop", "plant", "bookshelf", "bed"});
}

TEST(ResidentWalk, FacedTrayPiecesAndSkips) {
  const Floor floor = trayFloor();
  // Stops the test early if the tray moves, since the tile numbers below only make sense with it
  // on (1, 2).
  ASSERT_EQ(ResidentGround(floor).tray(), (RoomTile{1, 2}));
  // From (1, 3) the heading (0, −1) looks at the tray on (1, 2).
  EXPECT_EQ(Walk::faced({1, 3}, Heading{0, -1}, floor, true), Target::tray());
  // Without scrolls the tray is ignored: next in order of look is (0, 3), under the bed's art.
  EXPECT_EQ(Walk::faced({1, 3}, Heading{0, -1}, floor, false), Target::piece("bed"));
  // A plant in front cannot be used: the look goes on to the bookshelf beside it.
  EXPECT_EQ(Walk::faced({1, 1}, Heading{-1, -1}, floor, false), Target::piece("bookshelf"));
  // Nothing usable around at all.
  EXPECT_EQ(Walk::faced({4, 4}, std::nullopt, floor, true), std::nullopt);
  // Without a heading the look follows the search order: (2, 1) … then (2, 2) the laptop.
  EXPECT_EQ(Walk::faced({2, 1}, std::nullopt, Floor::standard({"laptop", "bookshelf"}), false), Target::piece("bookshelf"));
  // From (3, 2) the order tries (3, 1) first, finds nothing usable there and then reaches the
  // laptop on (2, 2).
  EXPECT_EQ(Walk::faced({3, 2}, std::nullopt, Floor::standard({"laptop", "bookshelf"}), false), Target::piece("laptop"));
}

// A piece with a spot of its own sends the resident there; otherwise it stays in the middle of its
// tile and turns toward the piece. A piece that has no use, or is not on the floor, gives no rest
// at all. At the laptop the pose is idle, not work, although the use is called work.
TEST(ResidentWalk, RestAfterUsingAPiece) {
  const Floor floor = Floor::standard({"laptop", "bed", "beanbag", "bookshelf", "plant"});
  struct Case { const char* piece; RoomTile from; std::optional<Rest> rest; };
  const Case table[] = {
      {"beanbag", {3, 2}, Rest{*ResidentPlace::seatSpot("beanbag", floor), Pose::idle}},
      {"bed", {1, 3}, Rest{Spot::bedside(), Pose::sleep}},
      {"laptop", {2, 3}, Rest{Spot::laptop(), Pose::idle}},
      // Standing by the bookshelf at (2, 0): the keeper turns toward it.
      {"bookshelf", {2, 1}, Rest{Walk::middle({2, 1}, Facing::frontRight), Pose::idle}},
      {"plant", {1, 1}, std::nullopt},
      {"armchair", {3, 1}, std::nullopt},  // not placed
  };
  for (const Case& c : table) EXPECT_EQ(Walk::rest(c.piece, c.from, floor), c.rest) << c.piece;

  // The shelf lies one column back from (1, 1), a heading of (-1, 0), so the resident turns
  // frontLeft.
  const Floor shelf({5, 5}, Floor::Placements{{"bookshelf", {0, 1, Layer::object, std::nullopt}}}, {});
  const auto rest = Walk::rest("bookshelf", {1, 1}, shelf);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->spot, (Spot{"walk-1-1", 1.5, 1.5, {}, {}, Facing::frontLeft, false}));
  EXPECT_EQ(rest->pose, Pose::idle);

  // A turned-away armchair has no seat: stand turned toward it; on its own tile, no turn.
  const Floor turned({5, 5}, Floor::Placements{{"armchair", {2, 2, Layer::object, Facing::backLeft}}}, {});
  EXPECT_EQ(Walk::rest("armchair", {3, 3}, turned), (Rest{Walk::middle({3, 3}, std::nullopt), Pose::idle}));
  // From (2, 3) the chair is one row back: (0, -1) gives a difference of 1 and so frontRight.
  EXPECT_EQ(Walk::rest("armchair", {2, 3}, turned), (Rest{Walk::middle({2, 3}, Facing::frontRight), Pose::idle}));
  EXPECT_EQ(Walk::rest("armchair", {2, 2}, turned), (Rest{Walk::middle({2, 2}, std::nullopt), Pose::idle}));

  // A bed whose bedside is taken, with no free tile near: stand instead.
  std::set<RoomTile> everything;
  for (int64_t c = 0; c < 2; ++c)
    for (int64_t r = 0; r < 3; ++r) everything.insert({c, r});
  const Floor crowded({2, 3},
                      Floor::Placements{{"bed", {1, 3, Layer::object, std::nullopt}}, {"plant", {1, 2, Layer::object, std::nullopt}}},
                      everything);
  // The bed stands at (1, 3): from (0, 1) that is straight down the screen, so no turn.
  EXPECT_EQ(Walk::rest("bed", {0, 1}, crowded), (Rest{Walk::middle({0, 1}, std::nullopt), Pose::idle}));
  // The way to the piece is cut to its signs before the facing is taken. From (0, 1) the bed is
  // (1, 2) away, which becomes (1, 1) and no turn, while from (1, 1) it is (0, 2) away, which
  // becomes (0, 1) and frontLeft. The uncut difference of (1, 2) would have given a turn.
  EXPECT_EQ(Walk::rest("bed", {1, 1}, crowded), (Rest{Walk::middle({1, 1}, Facing::frontLeft), Pose::idle}));
}

// The id is made from the tile, with a negative column keeping its sign, hence the double dash.
// Going back from a spot to its tile drops the fraction instead of rounding, so 2.99 is still
// column 2.
TEST(ResidentWalk, MiddleOfATile) {
  EXPECT_EQ(Walk::middle({2, 3}, Facing::frontLeft), (Spot{"walk-2-3", 2.5, 3.5, {}, {}, Facing::frontLeft, false}));
  EXPECT_EQ(Walk::middle({-1, 12}, std::nullopt).id, "walk--1-12");
  EXPECT_EQ(Walk::tile(Spot{"x", 2.99, 0.2, {}, {}, std::nullopt, false}), (RoomTile{2, 0}));
}

// The distance is divided by 120, with 1/120 of a second as the least time, which also catches
// negative distances and NaN. At 240 the result is the full 2 seconds, so the 1.6 second limit of
// walkTime does not apply here.
TEST(ResidentWalk, StepTime) {
  struct Case { double distance; double seconds; };
  const Case table[] = {{0.5, 1.0 / 120}, {240, 2}, {1, 1.0 / 120}, {-3, 1.0 / 120}, {NAN, 1.0 / 120}};
  for (const Case& c : table) EXPECT_DOUBLE_EQ(Walk::stepTime(c.distance), c.seconds) << c.distance;
}

// The deadline is the last input plus 20 seconds, and reaching it exactly is enough. A successful
// hand-back returns the control to its initial state, so it reports true once per drive rather
// than on later calls.
TEST(ResidentWalk, ControlHandsBackAfterTwentySeconds) {
  Walk::Control control;
  EXPECT_FALSE(control.isDriving());
  EXPECT_EQ(control.deadline(), std::nullopt);
  EXPECT_FALSE(control.handBack(1000));

  control.input(100);
  EXPECT_TRUE(control.isDriving());
  EXPECT_EQ(control.deadline(), 120);
  EXPECT_FALSE(control.handBack(119.9));
  EXPECT_TRUE(control.isDriving());
  EXPECT_TRUE(control.handBack(120));
  EXPECT_EQ(control, Walk::Control{});

  control.input(100);
  control.input(110);  // a key refreshes the time
  // The second input moved the deadline from 120 to 130, so 125 is too early.
  EXPECT_FALSE(control.handBack(125));
  EXPECT_FALSE(control.handBack(NAN));
  // A release ends the drive by itself, so handBack stays false at 200 although the deadline of
  // 130 has passed.
  control.release();
  EXPECT_FALSE(control.isDriving());
  EXPECT_FALSE(control.handBack(200));
}

}  // namespace residentWalkTests
}  // namespace
}  // namespace vessamire
