/*
 * Checks the point in a piece's picture where the resident sits or stands, and the way it faces
 * there. A piece's id gives its kind, and the kind decides how the point is derived from the
 * visible part of the art. A hand-made correction for the piece replaces the derived point. The
 * last tests cover the JSON text that holds such corrections, from tolerant reading to exact
 * writing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "GeometryPrinting.h"
#include "Resident/ResidentSeat.h"

namespace vessamire {

namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace residentSeatTests {

using Kind = ResidentSeat::Kind;
using Art = ResidentSeat::Art;
using Overrides = ResidentSeat::Overrides;

// The visible part runs from 8 to 40 across and from 4 to 34 down, inside a picture 48 wide. The
// expected points below are worked out from these edges.
const Art chairArt{{48, 40}, {8, 4, 32, 30}, false};

TEST(ResidentSeat, KindsOfSeatingPieces) {
  EXPECT_EQ(ResidentSeat::kind("floor-cushion"), Kind::top);
  EXPECT_EQ(ResidentSeat::kind("beanbag"), Kind::top);
  EXPECT_EQ(ResidentSeat::kind("armchair"), Kind::chair);
  EXPECT_EQ(ResidentSeat::kind("laptop"), Kind::desk);
  EXPECT_EQ(ResidentSeat::kind("plant"), std::nullopt);
}

// A top is used at its middle, a quarter of the width down but at most half the height: for 16 by
// 20 that is 20 + 4 = 24. A chair's point lies 0.6 of the height down, 4 + 18 = 22. A desk's point
// lies outside the art, 4 beyond the side it faces and 1 below the bottom edge.
TEST(ResidentSeat, DerivedPoints) {
  struct Case { Kind kind; Rect visible; bool facesLeft; Point point; };
  const Case table[] = {
      // Wide and low: a quarter of the width is less than half the height.
      {Kind::top, {10, 20, 16, 20}, false, {18, 24}},
      {Kind::top, {10, 20, 40, 10}, true, {30, 25}},
      {Kind::chair, {8, 4, 32, 30}, false, {24, 22}},
      {Kind::desk, {8, 4, 32, 30}, true, {4, 35}},
      {Kind::desk, {8, 4, 32, 30}, false, {44, 35}},
  };
  for (const Case& c : table) {
    const Point point = ResidentSeat::derived(c.kind, Art{{64, 64}, c.visible, false}, c.facesLeft);
    EXPECT_DOUBLE_EQ(point.x, c.point.x);
    EXPECT_DOUBLE_EQ(point.y, c.point.y);
  }
}

// A correction is stored for the unmirrored picture, so mirroring flips it within the full width:
// 48 - 20 = 28. The left-facing flag does not touch it. A plant has no kind, so even a correction
// gives it no point.
TEST(ResidentSeat, CorrectionsWinAndMirrorWithThePicture) {
  const Overrides overrides{{"armchair", {20, 14}}};
  Art mirrored = chairArt;
  mirrored.isMirrored = true;
  EXPECT_EQ(ResidentSeat::point("armchair", mirrored, false, overrides), (Point{28, 14}));
  EXPECT_EQ(ResidentSeat::point("armchair", chairArt, true, overrides), (Point{20, 14}));
  EXPECT_EQ(ResidentSeat::point("armchair", chairArt, false, {}), (Point{24, 22}));
  EXPECT_EQ(ResidentSeat::point("laptop", chairArt, true, overrides), (Point{4, 35}));
  EXPECT_EQ(ResidentSeat::point("plant", chairArt, false, {{"plant", {1, 1}}}), std::nullopt);
}

// The piece's own facing wins over the asked one, which counts only when the piece has none. Back
// facings become the front facing of the same side. At a desk the side is then swapped, since the
// resident looks toward the piece from beside it.
TEST(ResidentSeat, Facings) {
  using F = Facing;
  struct Case { Kind kind; std::optional<F> piece; std::optional<F> asked; std::optional<F> facing; };
  const Case table[] = {
      {Kind::desk, F::frontLeft, std::nullopt, F::frontRight},  {Kind::desk, F::backLeft, F::frontLeft, F::frontRight},
      {Kind::desk, std::nullopt, F::frontLeft, F::frontRight},  {Kind::desk, F::frontRight, std::nullopt, F::frontLeft},
      {Kind::desk, F::backRight, F::frontRight, F::frontLeft},  {Kind::top, F::frontLeft, F::frontRight, F::frontLeft},
      {Kind::chair, F::backLeft, std::nullopt, F::frontLeft},   {Kind::top, F::frontRight, F::frontLeft, F::frontRight},
      {Kind::chair, F::backRight, std::nullopt, F::frontRight}, {Kind::top, std::nullopt, F::frontRight, F::frontRight},
      {Kind::chair, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : table) EXPECT_EQ(ResidentSeat::facing(c.kind, c.piece, c.asked), c.facing);
}

// Input that cannot be used yields an empty map rather than an error, so the derived points stay
// in force. Unknown keys such as the version are ignored.
TEST(ResidentSeat, OverridesDocument) {
  struct Case { std::optional<std::string_view> bytes; Overrides overrides; };
  const Case table[] = {
      {std::nullopt, {}},
      {"", {}},
      {"not json", {}},
      {"[]", {}},
      {"{}", {}},
      {R"({"seats": null})", {}},
      {R"({"seats": []})", {}},
      {R"({"seats": {"armchair": {"x": 20, "y": 14}}})", {{"armchair", {20, 14}}}},
      {R"({"seats": {"armchair": {"x": 20, "y": 14.5}, "beanbag": {"x": -3, "y": 0}}, "version": 2})",
       {{"armchair", {20, 14.5}}, {"beanbag", {-3, 0}}}},
      // A required key missing, or a coordinate that is no number: the whole document is refused.
      {R"({"seats": {"beanbag": {"x": 3}}})", {}},
      {R"({"seats": {"beanbag": {"x": 3, "y": 4}, "armchair": {"x": "20", "y": 14}}})", {}},
      {R"({"seats": {"beanbag": {"x": 3, "y": null}}})", {}},
      {R"({"seats": {"beanbag": 7}})", {}},
      // Numbers beyond a double make the text unreadable as a whole.
      {R"({"seats": {"beanbag": {"x": 1e999, "y": 4}, "armchair": {"x": 20, "y": 14}}})", {}},
      {R"({"seats": {"beanbag": {"x": NaN, "y": 4}}})", {}},
  };
  for (const Case& c : table) EXPECT_EQ(ResidentSeat::overrides(c.bytes), c.overrides) << c.bytes.value_or("(absent)");
}

// The document is built in memory because JSON text cannot carry these values. Here just the
// affected entry is lost, unlike a missing key or a wrong type, which empties the whole result.
TEST(ResidentSeat, CoordinatesThatAreNotFiniteAreDropped) {
  const double inf = std::numeric_limits<double>::infinity();
  Json document = Json::object();
  document["seats"]["beanbag"] = Json{{"x", inf}, {"y", 4}};
  document["seats"]["armchair"] = Json{{"x", 20}, {"y", 14}};
  document["seats"]["floor-cushion"] = Json{{"x", 1}, {"y", std::nan("")}};
  document["seats"]["laptop"] = Json{{"x", 1}, {"y", -inf}};
  EXPECT_EQ(ResidentSeat::overridesIn(document), (Overrides{{"armchair", {20, 14}}}));
}

// The exact text matters: keys come in sorted order and whole numbers have no fraction, where a
// plain nlohmann dump of the double 20 would read 20.0.
TEST(ResidentSeat, DocumentRoundTrip) {
  const Overrides overrides{{"armchair", {20, 14}}, {"floor-cushion", {12.5, -2}}};
  const std::string text = ResidentSeat::document(overrides);
  EXPECT_EQ(text, R"({"seats":{"armchair":{"x":20,"y":14},"floor-cushion":{"x":12.5,"y":-2}}})");
  EXPECT_EQ(ResidentSeat::overrides(text), overrides);
}

}  // namespace residentSeatTests
}  // namespace
}  // namespace vessamire
