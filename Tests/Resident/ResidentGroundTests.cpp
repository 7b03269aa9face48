#include <gtest/gtest.h>

#include <cmath>

#include "GroundDrawing.h"
#include "Resident/ResidentWalk.h"
#include "Unlocks/PieceCatalogue.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace residentGroundTests {

using testing::drawnGround;
using Tile = RoomTile;
using Tiles = std::vector<Tile>;
using Heading = ResidentHeading;
using Move = ResidentMove;
using Ground = ResidentGround;

TEST(ResidentGround, TheStraightDiagonalIsCheapest) {
  const Ground ground = drawnGround({".....", ".....", ".....", ".....", "....."});
  EXPECT_EQ(ground.path({0, 0}, {2, 2}), (Tiles{{1, 1}, {2, 2}}));
  const auto map = ground.reach({0, 0}, true);
  EXPECT_DOUBLE_EQ(map.at({2, 2}).cost, 2);
  EXPECT_EQ(map.at({2, 2}).previous, (Tile{1, 1}));
  EXPECT_EQ(map.at({0, 0}), (Ground::Reached{0, std::nullopt}));
  EXPECT_EQ(map.size(), 25u);
  // Along the grid a step costs √1.25; straight across the screen 2.
  EXPECT_DOUBLE_EQ(map.at({1, 0}).cost, std::sqrt(1.25));
  EXPECT_EQ(ground.path({0, 0}, {2, 0}), (Tiles{{1, 0}, {2, 0}}));
  // Straight across the screen costs 2 a step, still less than four steps along the grid.
  EXPECT_EQ(ground.path({0, 2}, {2, 0}), (Tiles{{1, 1}, {2, 0}}));
  EXPECT_EQ(ground.path({3, 3}, {3, 3}), Tiles{});
}

TEST(ResidentGround, EqualRoutesKeepTheFirstFound) {
  // (1, 2) costs 1 + √1.25 through (1, 1) and through (0, 1); (1, 1) is
  // finished first, being cheaper, and keeps the route.
  const Ground ground = drawnGround({"...", "...", "..."});
  EXPECT_EQ(ground.path({0, 0}, {1, 2}), (Tiles{{1, 1}, {1, 2}}));
}

TEST(ResidentGround, CornersAreNotCut) {
  struct Case { std::vector<std::string> rows; bool allowed; };
  const Case table[] = {
      {{".#", "#."}, false},  // both corners blocked
      {{"..", "#."}, true},   // one corner free
      {{".#", ".."}, true},
      {{".#", "#s"}, true},   // onto a seat
      {{"s#", "#."}, true},   // off a seat
      {{".#", "##"}, false},  // the target itself blocked
  };
  for (const Case& c : table) {
    const Ground ground = drawnGround(c.rows);
    EXPECT_EQ(ground.canStep({0, 0}, {1, 1}), c.allowed) << c.rows[0] << "/" << c.rows[1];
    EXPECT_EQ(ground.reach({0, 0}, true).count({1, 1}) > 0, c.allowed) << c.rows[0] << "/" << c.rows[1];
  }
  const Ground open = drawnGround({"..", ".."});
  EXPECT_TRUE(open.canStep({0, 0}, {1, 0}));
  EXPECT_FALSE(open.canStep({0, 0}, {-1, 0}));
  EXPECT_FALSE(open.canStep({1, 1}, {1, 1}));
}

TEST(ResidentGround, MovesAndSlides) {
  struct Case { std::vector<std::string> rows; Tile from; Heading toward; std::optional<Move> move; };
  const Case table[] = {
      {{"...", "...", "..."}, {1, 1}, {1, 1}, Move::walk({2, 2})},
      {{"...", "...", "..b"}, {1, 1}, {1, 1}, Move::use("beanbag", {2, 2})},
      // The diagonal target is blocked: slide, the column step first.
      {{"...", "...", "..#"}, {1, 1}, {1, 1}, Move::walk({2, 1})},
      {{"...", "..#", "..#"}, {1, 1}, {1, 1}, Move::walk({1, 2})},
      {{"...", "..c", ".a#"}, {1, 1}, {1, 1}, Move::use("floor-cushion", {2, 1})},
      {{"...", "..c", "..#"}, {1, 1}, {1, 1}, Move::walk({1, 2})},  // a plain tile before a seat
      {{"...", "..#", ".a#"}, {1, 1}, {1, 1}, Move::use("armchair", {1, 2})},
      {{"...", "..#", ".##"}, {1, 1}, {1, 1}, std::nullopt},
      // Both corners blocked: the slides are refused as well.
      {{".#", "#."}, {0, 0}, {1, 1}, std::nullopt},
      // Along the grid nothing slides.
      {{"...", "..#", "..."}, {1, 1}, {1, 0}, std::nullopt},
      {{"...", "...", "..."}, {2, 2}, {1, 0}, std::nullopt},
      {{"...", "...", "..."}, {0, 2}, {-1, -1}, Move::walk({0, 1})},  // off the grid to the left: slide up
  };
  for (const Case& c : table) {
    EXPECT_EQ(drawnGround(c.rows).move(c.from, c.toward), c.move)
        << c.rows[0] << "/" << c.rows[1] << "/" << c.rows[2] << " toward " << c.toward.column << "," << c.toward.row;
  }
  EXPECT_EQ(Move::use("bed", {0, 3}).tile(), (Tile{0, 3}));
  EXPECT_EQ(Move::walk({4, 1}).tile(), (Tile{4, 1}));
}

TEST(ResidentGround, SeatsAreCrossedOnlyWhenNothingElseReaches) {
  const Ground onlyThrough = drawnGround({
      ".#.",
      ".s.",
      ".#.",
  });
  EXPECT_EQ(onlyThrough.path({0, 1}, {2, 1}), (Tiles{{1, 1}, {2, 1}}));
  EXPECT_GT(onlyThrough.reach({0, 1}, true).at({2, 1}).cost, 100);
  // Without crossing, the seat is reached but nothing beyond it.
  EXPECT_EQ(onlyThrough.reachable({0, 1}, false), (std::set<Tile>{{0, 0}, {0, 1}, {0, 2}, {1, 1}}));

  const Ground aroundIt = drawnGround({
      ".#.",
      ".s.",
      ".#.",
      "...",
  });
  const Tiles around = aroundIt.path({0, 1}, {2, 1});
  EXPECT_EQ(around, (Tiles{{0, 2}, {1, 3}, {2, 2}, {2, 1}}));
  EXPECT_LT(aroundIt.reach({0, 1}, true).at({2, 1}).cost, 100);
}

TEST(ResidentGround, UnreachableDestinationsEndNearest) {
  // A walled-in start goes nowhere.
  const Ground walled = drawnGround({"###..", "#.#..", "###.."});
  EXPECT_EQ(walled.path({1, 1}, {4, 1}), Tiles{});
  EXPECT_EQ(walled.reachable({1, 1}, true), (std::set<Tile>{{1, 1}}));

  // A blocked destination ends on the open reached tile nearest it.
  const Ground blockedMiddle = drawnGround({".....", ".....", "..#..", ".....", "....."});
  EXPECT_EQ(blockedMiddle.path({0, 0}, {2, 2}), (Tiles{{1, 1}}));
  EXPECT_EQ(blockedMiddle.path({4, 4}, {2, 2}), (Tiles{{3, 3}}));
  // (1, 1) and (3, 3) are equally near (2, 2); from (0, 4) they cost the same
  // too, and the smaller row wins.
  const auto fromCorner = blockedMiddle.path({0, 4}, {2, 2});
  ASSERT_FALSE(fromCorner.empty());
  EXPECT_EQ(fromCorner.back(), (Tile{1, 1}));

  // A seat is no substitute, however near: the start is nearer than any
  // other open tile, so the keeper stays.
  const Ground seatInFront = drawnGround({".b#"});
  EXPECT_EQ(seatInFront.path({0, 0}, {2, 0}), Tiles{});
  // Onto a seat itself is a destination like any other.
  EXPECT_EQ(seatInFront.path({0, 0}, {1, 0}), (Tiles{{1, 0}}));
  // A destination outside the grid ends on the nearest edge tile.
  EXPECT_EQ(drawnGround({"..."}).path({0, 0}, {9, 0}), (Tiles{{1, 0}, {2, 0}}));
  // (2, 0) lies 1 from (3, 1) as drawn, nearer than (2, 2) beside it.
  EXPECT_EQ(drawnGround({"...#", "...#", "...#"}).path({0, 1}, {3, 1}), (Tiles{{1, 1}, {2, 0}}));
}

TEST(ResidentGround, PathOntoAPiece) {
  const Ground ground = drawnGround({
      "b..",
      ".#.",
      "..b",
  });
  EXPECT_EQ(ground.pathOnto("beanbag", {0, 0}), Tiles{});  // already there: empty, not none
  EXPECT_EQ(ground.pathOnto("beanbag", {1, 0}), (Tiles{{0, 0}}));
  EXPECT_EQ(ground.pathOnto("beanbag", {2, 1}), (Tiles{{2, 2}}));
  EXPECT_EQ(ground.pathOnto("armchair", {1, 0}), std::nullopt);
  const Ground shut = drawnGround({".#a", "##."});
  EXPECT_EQ(shut.pathOnto("armchair", {0, 0}), std::nullopt);
  // Of two equally dear seats, the smaller row.
  const Ground twin = drawnGround({"..a", "...", "a.."});
  EXPECT_EQ(twin.pathOnto("armchair", {0, 0}), (Tiles{{1, 0}, {2, 0}}));
}

TEST(ResidentGround, PathBesideATile) {
  const Ground ground = drawnGround({".....", ".....", "..#..", ".....", "....."});
  EXPECT_EQ(ground.pathBeside({2, 2}, {1, 1}), (Ground::Beside{{}, {1, 1}}));  // diagonal: already beside
  EXPECT_EQ(ground.pathBeside({2, 2}, {2, 2}), (Ground::Beside{{}, {2, 2}}));
  EXPECT_EQ(ground.pathBeside({2, 2}, {0, 0}), (Ground::Beside{{{1, 1}}, {1, 1}}));
  const Ground seatsAround = drawnGround({".....", ".bbb.", ".b#b.", ".bbb.", "....."});
  EXPECT_EQ(seatsAround.pathBeside({2, 2}, {0, 0}), std::nullopt);
  const Ground walled = drawnGround({"#.#", "###", "..."});
  EXPECT_EQ(walled.pathBeside({1, 0}, {0, 2}), std::nullopt);
}

TEST(ResidentGround, BuiltFromTheStandardFloor) {
  CompanionSpot::PieceIDs every;
  for (const Piece& piece : PieceCatalogue::standard().pieces) every.insert(piece.id);
  const CompanionFloor floor = CompanionFloor::standard(every);
  const Ground ground(floor);
  EXPECT_EQ(ground.grid(), (RoomGrid{5, 5}));
  // The mystical pet's art covers (0, 3) (not its own tile (1, 4)), where the
  // bed's art also lies: the solid pet blocks the tile, and the bed's seat
  // there is dropped.
  EXPECT_EQ(ground.seats(), (Ground::Seats{{{0, 2}, "bed"}, {{2, 2}, "laptop"}, {{3, 1}, "beanbag"},
                                           {{3, 3}, "floor-cushion"}, {{4, 0}, "armchair"}}));
  const Tile tray = floor.workArea()->trayTile();
  EXPECT_EQ(tray, (Tile{1, 2}));
  EXPECT_EQ(ground.tray(), tray);
  const std::set<Tile> blocked = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {2, 1}, {3, 2}, {4, 2},
                                  {4, 3}, {2, 4}, {3, 4}, {0, 4}, {0, 3}, tray};
  EXPECT_EQ(ground.blocked(), blocked);
  EXPECT_EQ(ground.pieces().at({0, 3}), "mystical-pet");
  EXPECT_EQ(ground.pieces().at({0, 2}), "bed");
  EXPECT_FALSE(ground.pieces().count({2, 3}));  // the mat is on the floor layer
}

TEST(ResidentGround, SharedTilesAndKeptTiles) {
  using Layer = RoomPlacement::Layer;
  const CompanionFloor floor({4, 4},
                             CompanionFloor::Placements{
                                 {"armchair", {1, 1, Layer::object, std::nullopt}},
                                 {"beanbag", {1, 1, Layer::object, std::nullopt}},
                                 {"lantern", {2, 2, Layer::object, std::nullopt}},
                                 {"plant", {2, 2, Layer::object, std::nullopt}},
                                 {"candles", {0, 1, Layer::object, std::nullopt}},
                                 {"floor-cushion", {0, 1, Layer::object, std::nullopt}},
                                 {"mat", {3, 0, Layer::object, std::nullopt}},
                                 {"record-player", {3, 3, Layer::wall, std::nullopt}},
                             },
                             {{1, 1}, {0, 3}});
  const Ground ground(floor);
  // The first seat in id order stays; a kept tile under a seat stays open.
  EXPECT_EQ(ground.seats(), (Ground::Seats{{{1, 1}, "armchair"}}));
  EXPECT_EQ(ground.blocked(), (std::set<Tile>{{0, 1}, {2, 2}, {0, 3}}));
  // The last solid piece in id order, else the first piece.
  EXPECT_EQ(ground.pieces(), (Ground::Pieces{{{1, 1}, "armchair"}, {{2, 2}, "plant"}, {{0, 1}, "candles"}, {{3, 0}, "mat"}}));
  EXPECT_EQ(ground.tray(), std::nullopt);
  EXPECT_TRUE(ground.canEnter({3, 0}));
  EXPECT_TRUE(ground.canEnter({3, 3}));
}

TEST(ResidentGround, HugeGridsAndStartsOffTheGrid) {
  // A grid too large to lay out is searched from the ground's sets alike.
  const Ground wide({1'000'000, 2}, {{5, 0}, {5, 1}}, {{{2, 1}, "beanbag"}}, {}, std::nullopt);
  const Ground small({6, 2}, {{5, 0}, {5, 1}}, {{{2, 1}, "beanbag"}}, {}, std::nullopt);
  EXPECT_EQ(wide.reach({0, 0}, true), small.reach({0, 0}, true));
  EXPECT_EQ(wide.reachable({0, 0}, false), small.reachable({0, 0}, false));
  EXPECT_EQ(wide.path({0, 1}, {4, 1}), (Tiles{{1, 1}, {2, 0}, {3, 1}, {4, 1}}));

  // A start off the grid still looks for a way onto it.
  const Ground ground = drawnGround({"...", "..."});
  EXPECT_EQ(ground.path({-1, 0}, {2, 0}), (Tiles{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(ground.path({-9, -9}, {2, 0}), Tiles{});
}

TEST(ResidentGround, FootingsOfPieces) {
  using F = Ground::Footing;
  struct Case { const char* piece; F footing; };
  const Case table[] = {{"mat", F::walkable},     {"poster", F::walkable},      {"bed", F::usable},
                        {"laptop", F::usable},    {"armchair", F::usable},      {"plant", F::solid},
                        {"mystical-pet", F::solid}, {"never-heard-of", F::solid}};
  for (const Case& c : table) EXPECT_EQ(Ground::footing(c.piece), c.footing) << c.piece;
}

TEST(ResidentGround, SeatsOnBlockedTilesAreDropped) {
  const Ground ground({3, 1}, {{1, 0}}, {{{1, 0}, "beanbag"}, {{2, 0}, "armchair"}}, {}, std::nullopt);
  EXPECT_EQ(ground.seats(), (Ground::Seats{{{2, 0}, "armchair"}}));
}

}  // namespace residentGroundTests
}  // namespace
}  // namespace vessamire
