/*
 * Checks the catalogue of room pieces: lookup by id, the list of problems it reports about itself,
 * and the JSON forms of pieces, catalogues and placed pieces. Small catalogues built by the two
 * helpers trigger chosen problems, whose messages are compared as whole lists, so wording and
 * order both matter. The standard catalogue must report no problems at all. The last tests cover
 * how a state stores and finds the placement of a piece.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"
#include "Unlocks/PieceCatalogue.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace pieceCatalogueTests {

using Layer = RoomPlacement::Layer;

// Name and category are fixed because these tests vary just the id, the art's orientation and the
// placement. Problem messages identify a piece by its id.
Piece piece(std::string id, SpriteOrientation orientation, RoomPlacement placement) {
  return Piece{std::move(id), "Thing", PieceCategory::decor, orientation, placement};
}

// The grid is five by five, so the cells used below at column 7 or at 9, 9 lie outside it.
PieceCatalogue small(std::vector<Piece> pieces) { return PieceCatalogue{"default", RoomGrid{5, 5}, std::move(pieces)}; }

TEST(PieceCatalogue, StandardIsSound) {
  const PieceCatalogue& standard = PieceCatalogue::standard();
  EXPECT_EQ(standard.problems(), std::vector<std::string>{});
  EXPECT_EQ(standard.themeID, "default");
  EXPECT_EQ(standard.grid, (RoomGrid{5, 5}));
  EXPECT_EQ(standard.pieces.size(), 22u);
  // Comparing addresses shows that both calls return the same object, not two equal copies.
  EXPECT_EQ(&standard, &PieceCatalogue::standard());
}

TEST(PieceCatalogue, LooksUpIdsExactly) {
  const PieceCatalogue& standard = PieceCatalogue::standard();
  const Piece* bed = standard.piece("bed");
  // An unknown id gives a null pointer, so the test must stop here before reading through it.
  ASSERT_NE(bed, nullptr);
  EXPECT_EQ(bed->name, "Bed");
  EXPECT_EQ(bed->placement, (RoomPlacement{1, 3, Layer::object, std::nullopt}));
  // Lookup is case-sensitive, and an empty id finds nothing.
  EXPECT_EQ(standard.piece("Bed"), nullptr);
  EXPECT_EQ(standard.piece(""), nullptr);
  const Piece* laptop = standard.piece("laptop");
  ASSERT_NE(laptop, nullptr);
  // The art is drawn facing front-right while the piece is placed facing front-left. That is no
  // problem for the catalogue, since one front view can serve both front facings.
  EXPECT_EQ(laptop->orientation, SpriteOrientation::facing(Facing::frontRight));
  EXPECT_EQ(laptop->placement.facing, Facing::frontLeft);
  const Piece* chest = standard.piece(Piece::treasureChestID);
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->name, "Treasure Chest");
  EXPECT_EQ(standard.piece("mystical-pet")->category, PieceCategory::pet);
}

TEST(PieceCatalogue, FirstMatchWins) {
  const auto catalogue = small({piece("a", SpriteOrientation::none(), {0, 0, Layer::object, {}}),
                                piece("a", SpriteOrientation::none(), {1, 1, Layer::object, {}})});
  // The ids are equal, so the column tells which piece was found: 0 for the first, 1 for the
  // second.
  EXPECT_EQ(catalogue.piece("a")->placement.column, 0);
}

TEST(PieceCatalogue, ProblemsWordForWord) {
  const auto none = SpriteOrientation::none();
  struct Case { const char* name; std::vector<Piece> pieces; std::vector<std::string> messages; };
  // A cell is taken per column, row and layer; facing doesn't count. Each newcomer then becomes
  // the holder, so with a, b and c on one cell, c is reported against b, not a. A wall piece at 2,
  // 3 touches neither column 0 nor row 0. In the last case the second x is at once a duplicate,
  // off the grid and away from the walls, and the facing problems of both pieces follow after
  // those.
  const Case cases[] = {
      {"duplicate id on distinct cells",
       {piece("a", none, {0, 0, Layer::object, {}}), piece("a", none, {1, 1, Layer::object, {}})},
       {"Duplicate piece id a"}},
      {"shared cell, different facings",
       {piece("a", SpriteOrientation::facing(Facing::frontLeft), {2, 2, Layer::object, Facing::frontLeft}),
        piece("b", SpriteOrientation::facing(Facing::frontLeft), {2, 2, Layer::object, Facing::frontRight})},
       {"b and a share a tile and layer"}},
      {"same tile, different layers", {piece("a", none, {2, 2, Layer::floor, {}}), piece("b", none, {2, 2, Layer::object, {}})}, {}},
      {"later id keeps the cell",
       {piece("a", none, {1, 1, Layer::object, {}}), piece("b", none, {1, 1, Layer::object, {}}), piece("c", none, {1, 1, Layer::object, {}})},
       {"b and a share a tile and layer", "c and b share a tile and layer"}},
      {"wall piece away from the walls",
       {piece("w", SpriteOrientation::facing(Facing::frontLeft), {2, 3, Layer::wall, {}})},
       {"w hangs on a wall but is not against one"}},
      {"wall piece outside the grid", {piece("w", SpriteOrientation::facing(Facing::frontLeft), {7, 0, Layer::wall, {}})}, {"w is placed outside the grid"}},
      {"everything at once, then facings",
       {piece("x", none, {0, 0, Layer::wall, {}}), piece("x", none, {9, 9, Layer::wall, {}})},
       {"Duplicate piece id x", "x is placed outside the grid", "x hangs on a wall but is not against one",
        "x is asked to face front-right, which art drawn none cannot show",
        "x is asked to face front-left, which art drawn none cannot show"}},
  };
  // The case name is printed on a mismatch, and the loop goes on to the remaining cases.
  for (const auto& c : cases) EXPECT_EQ(small(c.pieces).problems(), c.messages) << c.name;
}

TEST(PieceCatalogue, FacingProblemsConsultExtraViews) {
  const auto drawn = SpriteOrientation::facing(Facing::frontLeft);
  // Art drawn front-left also satisfies front-right, with no extra view needed.
  EXPECT_EQ(small({piece("p", drawn, {1, 1, Layer::object, Facing::frontRight})}).facingProblems(), std::vector<std::string>{});
  const auto asksBack = small({piece("p", drawn, {1, 1, Layer::object, Facing::backLeft})});
  EXPECT_EQ(asksBack.facingProblems(), std::vector<std::string>{"p is asked to face back-left, which art drawn front-left cannot show"});
  // The callback names further views available for a piece. A back-right view is enough for a
  // piece asked to face back-left, just as the exact view is on the next line, but another front
  // view doesn't help.
  EXPECT_EQ(asksBack.facingProblems([](const Piece&) { return std::set<Facing>{Facing::backRight}; }), std::vector<std::string>{});
  EXPECT_EQ(asksBack.facingProblems([](const Piece&) { return std::set<Facing>{Facing::backLeft}; }), std::vector<std::string>{});
  EXPECT_EQ(asksBack.facingProblems([](const Piece&) { return std::set<Facing>{Facing::frontRight}; }).size(), 1u);
  // Art without a front is never given extra views.
  const auto flat = small({piece("f", SpriteOrientation::none(), {1, 1, Layer::object, Facing::backLeft})});
  // Even an extra view of exactly the facing asked for changes nothing when the art's orientation
  // is none.
  EXPECT_EQ(flat.facingProblems([](const Piece&) { return std::set<Facing>{Facing::backLeft}; }),
            std::vector<std::string>{"f is asked to face back-left, which art drawn none cannot show"});
  // With no facing in the placement and no wall to imply one, there is nothing to check.
  EXPECT_EQ(small({piece("f", SpriteOrientation::none(), {1, 1, Layer::object, {}})}).facingProblems(), std::vector<std::string>{});
  // A wall piece is given a facing by its wall even when its placement names none: column 0 asks
  // for front-right, which art drawn none cannot show.
  EXPECT_EQ(small({piece("w", SpriteOrientation::none(), {0, 2, Layer::wall, {}})}).facingProblems(),
            std::vector<std::string>{"w is asked to face front-right, which art drawn none cannot show"});
}

TEST(Piece, ReadWithoutOrientationWritesNone) {
  // The orientation key is left out here. It reads as none, and writing the piece back spells that
  // out, so the output has one key more than the input.
  const auto parsed = json::parse(R"({"id":"mat","name":"Mat","category":"decor","placement":{"column":2,"row":2,"layer":0}})");
  auto read = json::decode<Piece>(*parsed);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->orientation, SpriteOrientation::none());
  EXPECT_EQ(json::write(json::encode(*read)),
            R"({"category":"decor","id":"mat","name":"Mat","orientation":"none","placement":{"column":2,"layer":0,"row":2}})");
  // An explicit null orientation is read like a missing one, and the facing inside the placement
  // is still picked up.
  auto nullOrientation = json::decode<Piece>(*json::parse(
      R"({"id":"a","name":"A","category":"pet","orientation":null,"placement":{"column":2,"row":2,"layer":1,"facing":"back-left"}})"));
  ASSERT_TRUE(nullOrientation);
  EXPECT_EQ(nullOrientation->orientation, SpriteOrientation::none());
  EXPECT_EQ(nullOrientation->placement.facing, Facing::backLeft);
}

TEST(Piece, RefusesUnknownCategoryAndOrientation) {
  auto category = json::decode<Piece>(*json::parse(R"({"id":"a","name":"A","category":"plant","placement":{"column":2,"row":2,"layer":1}})"));
  ASSERT_FALSE(category);
  EXPECT_EQ(category.error().kind, DecodeError::Kind::dataCorrupted);
  // A missing or null orientation is accepted, but a word that is present and unknown is an error,
  // with the word quoted in its description.
  auto orientation = json::decode<Piece>(*json::parse(
      R"({"id":"a","name":"A","category":"pet","orientation":"up","placement":{"column":2,"row":2,"layer":1}})"));
  ASSERT_FALSE(orientation);
  EXPECT_EQ(orientation.error().description, "up is not a sprite orientation");
  // The name is required, unlike the orientation.
  EXPECT_FALSE(json::decode<Piece>(*json::parse(R"({"id":"a","category":"pet","placement":{"column":2,"row":2,"layer":1}})")));
}

TEST(PieceCatalogue, JsonRoundTrip) {
  const auto text = json::write(json::encode(PieceCatalogue::standard()));
  // Going through text and back has to preserve the whole catalogue, including optional facings
  // and art orientations, for the comparison below to hold.
  auto read = json::decode<PieceCatalogue>(*json::parse(text));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, PieceCatalogue::standard());
  // A catalogue without a grid is refused rather than given a default one.
  EXPECT_FALSE(json::decode<PieceCatalogue>(*json::parse(R"({"themeID":"default","pieces":[]})")));
}

TEST(PlacedPiece, WritesIsArrangedOnlyWhenTrue) {
  // A placement without a facing and a false flag both leave their keys out of the output, whereas
  // the moved laptop below writes both.
  const VessamireState::PlacedPiece home{"lantern", {3, 2, Layer::object, std::nullopt}, false};
  EXPECT_EQ(json::write(json::encode(home)), R"({"pieceID":"lantern","placement":{"column":3,"layer":1,"row":2}})");
  const VessamireState::PlacedPiece moved{"laptop", {1, 1, Layer::object, Facing::backRight}, true};
  EXPECT_EQ(json::write(json::encode(moved)),
            R"({"isArranged":true,"pieceID":"laptop","placement":{"column":1,"facing":"back-right","layer":1,"row":1}})");
}

TEST(PlacedPiece, ReadsAnythingButTrueAsNotArranged) {
  struct Case { const char* isArranged; bool expected; };
  // Each fragment is spliced in before the closing brace, so it brings its own leading comma; the
  // empty one leaves the key out. The number 1 and the string "true" read as false instead of
  // making the decode fail.
  const Case cases[] = {{"", false}, {R"(,"isArranged":null)", false}, {R"(,"isArranged":1)", false},
                        {R"(,"isArranged":"true")", false}, {R"(,"isArranged":false)", false}, {R"(,"isArranged":true)", true}};
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"pieceID":"mat","placement":{"column":2,"row":2,"layer":0})") + c.isArranged + "}";
    auto read = json::decode<VessamireState::PlacedPiece>(*json::parse(text));
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(read->isArranged, c.expected) << text;
  }
  // The leniency covers just the flag: a missing piece id or a layer of 5 still refuses the whole
  // entry.
  EXPECT_FALSE(json::decode<VessamireState::PlacedPiece>(*json::parse(R"({"placement":{"column":2,"row":2,"layer":0}})")));
  EXPECT_FALSE(json::decode<VessamireState::PlacedPiece>(*json::parse(R"({"pieceID":"mat","placement":{"column":2,"row":2,"layer":5}})")));
}

TEST(VessamireState, PlacementOfTakesTheFirstEntry) {
  VessamireState state;
  EXPECT_EQ(state.placement("mat"), std::nullopt);
  // Two entries share an id, and the earlier one wins even though the later one is marked as
  // arranged. Code that adds a second entry for a piece would therefore not move it.
  state.pieces = {{"lantern", {3, 2, Layer::object, {}}, false}, {"lantern", {0, 0, Layer::object, {}}, true}};
  EXPECT_EQ(state.placement("lantern"), (RoomPlacement{3, 2, Layer::object, std::nullopt}));
  // Ids are matched exactly here as well, so a capital letter finds nothing.
  EXPECT_EQ(state.placement("Lantern"), std::nullopt);
  EXPECT_EQ(state.placement("mat"), std::nullopt);
}

}  // namespace pieceCatalogueTests
}  // namespace
}  // namespace vessamire
