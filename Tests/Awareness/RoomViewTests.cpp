/*
 * Checks how RoomView::build turns a room snapshot into what one caller may see, and how that view
 * is written to JSON and read back. The direction tests come first, as build's results rest on
 * them: an offset in tiles is turned into an offset in the drawn picture, and its angle into one
 * of eight sectors. The build tests then cover who counts as you, which project names are shown,
 * which pieces are near and how the guardians are ordered. The last tests fix the JSON form,
 * including which keys may be absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "Awareness/RoomView.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "RoomViewSamples.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomViewTests {

using Direction = RoomView::Direction;
using testing::guardianAt;
using testing::pieceAt;

// These limits serve as tile coordinates, where a plain signed subtraction between them would
// overflow, which is undefined behaviour in C++.
constexpr int64_t largest = std::numeric_limits<int64_t>::max();
constexpr int64_t smallest = std::numeric_limits<int64_t>::min();
// An ordering comparison with this value is false, so it has no natural place in a sorted list or
// against a threshold. The tests below fix what happens instead: its direction is here, and such a
// guardian is listed last.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// In the picture a step of dc columns and dr rows moves x by dc - dr and y by (dc + dr) / 2, with
// y growing toward the front. One column gives (1, 0.5), about 26.6 degrees, which is nearest to
// 45 and so frontRight. The 0.2 limit applies to the length in the picture: {2.1, 2.05} gives
// (0.05, 0.075), about 0.09. With both axes infinite, x is infinity minus infinity, which is not a
// number.
TEST(RoomViewDirection, FollowsTheDrawnPicture) {
  struct Case {
    std::string name;
    RoomSnapshot::Point target;  // seen from (2, 2)
    Direction expected;
  };
  const std::vector<Case> cases = {
      {"one column toward the front right", {3, 2}, Direction::frontRight},
      {"one row toward the front left", {2, 3}, Direction::frontLeft},
      {"a column and a row forward", {3, 3}, Direction::front},
      {"a column and a row back", {1, 1}, Direction::back},
      {"a column forward, a row back", {3, 1}, Direction::right},
      {"a column back, a row forward (180 degrees)", {1, 3}, Direction::left},
      {"one column back", {1, 2}, Direction::backLeft},
      {"one row back", {2, 1}, Direction::backRight},
      {"the same point", {2, 2}, Direction::here},
      {"within 0.2", {2.1, 2.05}, Direction::here},
      {"exactly 0.2 is not within it", {2.1, 1.9}, Direction::right},
      {"a length that is not a number", {nan, 2}, Direction::here},
      {"infinite on both axes", {infinity, infinity}, Direction::here},
      {"infinitely far toward the front right", {infinity, 2}, Direction::frontRight},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roomViewDirection::from({2, 2}, c.target), c.expected) << c.name;
  }
}

// Sectors are 45 degrees wide and centred on their direction, counted from right (0) through front
// (2) and left (4) to back (6). The rounded number may be negative or above 7 and must wrap: -90
// degrees is -2, hence 6, and 2.5 pi is 10, hence 2. An angle that isn't finite, or is as large as
// a double can be, gives here.
TEST(RoomViewDirection, RoundsHalfEighthsAwayFromZeroAndWrapsTheSector) {
  constexpr double pi = std::numbers::pi;
  struct Case {
    std::string name;
    double radians;
    Direction expected;
  };
  const std::vector<Case> cases = {
      {"22.5 degrees rounds up to sector 1", pi / 8, Direction::frontRight},
      {"-22.5 degrees rounds to -1, sector 7", -pi / 8, Direction::backRight},
      {"just under 22.5 degrees", std::nextafter(pi / 8, 0.0), Direction::right},
      {"180 degrees", pi, Direction::left},
      {"-180 degrees", -pi, Direction::left},
      {"-90 degrees", -pi / 2, Direction::back},
      {"90 degrees", pi / 2, Direction::front},
      {"a whole turn and a quarter", 2.5 * pi, Direction::front},
      {"not a number", nan, Direction::here},
      {"infinite", -infinity, Direction::here},
      {"the largest double", std::numeric_limits<double>::max(), Direction::here},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roomViewDirection::ofAngle(c.radians), c.expected) << c.name;
  }
}

// The raw values are what the JSON holds, so renaming one breaks reading and writing alike. The
// table follows the order of the enum: here first, then round the room from the back by way of the
// right.
TEST(RoomViewDirection, RawValuesAndPhrases) {
  const std::vector<std::pair<std::string_view, std::string_view>> expected = {
      {"here", "right where you stand"},
      {"back", "toward the back wall"},
      {"backRight", "toward the back wall, to the right"},
      {"right", "to the right"},
      {"frontRight", "toward the front, to the right"},
      {"front", "toward the front"},
      {"frontLeft", "toward the front, to the left"},
      {"left", "to the left"},
      {"backLeft", "toward the back wall, to the left"},
  };
  const auto cases = allCases<Direction>();
  // Has to stop the test on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(cases.size(), expected.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rawValue(cases[i]), expected[i].first);
    EXPECT_EQ(roomViewDirection::phrase(cases[i]), expected[i].second);
    EXPECT_EQ(enumFromRaw<Direction>(expected[i].first), cases[i]);
  }
  // Raw values must match exactly; other capitals or a hyphenated spelling give no direction
  // instead of a near match.
  EXPECT_EQ(enumFromRaw<Direction>("Here"), std::nullopt);
  EXPECT_EQ(enumFromRaw<Direction>("back-right"), std::nullopt);
}

TEST(RoomView, MarksYourGuardianAndDescribesTheRoomFromIt) {
  const RoomSnapshot snapshot = testing::gardenRoom();
  // "shed" is among the names and is the Codex guardian's project, yet that guardian must still
  // come out as "another project" below. The names serve to recognise your own project and never
  // reveal somebody else's.
  const RoomView view = RoomView::build(snapshot, RoomCaller::guardian("mine"), {"", "shed", "garden", "garden2"});

  ASSERT_TRUE(view.you.has_value());
  EXPECT_EQ(*view.you, (RoomView::You{"Claude Code", "working", "edit", "desk", {1, 2}, "front-left", 2, "garden"}));
  EXPECT_EQ(view.note, std::nullopt);
  // From (1.5, 2.5) to the keeper at (2.15, 2.75) the picture offset is (0.4, 0.45), about 48
  // degrees, so frontRight. The distance of 1 comes from the tiles (1, 2) and (2, 2).
  EXPECT_EQ(view.resident, (RoomView::Resident{"frog", "laptop", {2, 2}, "front-right", Direction::frontRight, 1}));
  EXPECT_EQ(view.light, "night");
  EXPECT_EQ(view.grid, (RoomGrid{5, 5}));
  EXPECT_EQ(view.visitors, (RoomSnapshot::Visitors{1, 2}));
  EXPECT_EQ(view.directions, RoomView::directionsNote);

  // Pieces within one tile, in the snapshot's order; the far lamp is left out.
  const std::vector<RoomView::Item> around = {
      {"desk", "Desk", "furniture", "standing", {1, 1}, "front-left", Direction::backRight},
      {"rug", "Rug", "decor", "floor", {1, 2}, std::nullopt, Direction::here},
      {"poster", "Poster", "decor", "wall", {0, 2}, "front-right", Direction::backLeft},
  };
  // Tile distance is the larger of the column and row differences. From (1, 2) the poster at (0,
  // 2) is 1 away, while the clock at (3, 0) is 2 and the lamp at (4, 4) is 3. Items carry the
  // kebab-case facing, but camel-case directions in JSON.
  EXPECT_EQ(view.around, around);

  // Every piece, none with a direction.
  ASSERT_EQ(view.pieces.size(), snapshot.pieces.size());
  for (size_t i = 0; i < view.pieces.size(); ++i) {
    EXPECT_EQ(view.pieces[i].id, snapshot.pieces[i].id);
    EXPECT_EQ(view.pieces[i].direction, std::nullopt);
  }

  // Nearest first: the guardian on your tile, then the two equally far ones
  // in the snapshot's order.
  ASSERT_EQ(view.guardians.size(), 3U);
  // This guardian is last in the snapshot but first here. Its offset of (0.05, 0.075) is below
  // 0.2, so its direction is here, and it shares your project key, which lets it show the name
  // found for you.
  EXPECT_EQ(view.guardians[0], (RoomView::Guardian{"close", "Cursor", "idle", std::nullopt, "beside", {1, 2}, 0,
                                                   Direction::here, 0, "garden", true}));
  // Codex lies at picture offset (1, 1.5) and Pi at (1, -1.5), both about 1.8 away, so neither is
  // nearer and the snapshot's order decides. Tiles (3, 3) and (0, 0) are both 2 from (1, 2).
  EXPECT_EQ(view.guardians[1], (RoomView::Guardian{"codex", "Codex", "waiting", "edit", "front", {3, 3}, 0,
                                                   Direction::frontRight, 2, "another project", false}));
  EXPECT_EQ(view.guardians[2], (RoomView::Guardian{"pi", "Pi", "ended", std::nullopt, "nook", {0, 0}, 3,
                                                   Direction::backRight, 2, "another project", false}));
}

// Covers the kinds of caller that have no guardian in the room. Without a place to measure from,
// the guardians keep the snapshot's order, and whatever would compare them with you, the project
// included, is left empty.
TEST(RoomView, ACallerThatIsNoGuardianGetsTheRoomWithoutDirections) {
  const RoomSnapshot snapshot = testing::gardenRoom();
  for (const RoomCaller& caller : {RoomCaller::noAgent(), RoomCaller::offstage(AgentKind::codex),
                                   RoomCaller::unlisted(AgentKind::pi), RoomCaller::ambiguous(AgentKind::cursor)}) {
    const RoomView view = RoomView::build(snapshot, caller, {"garden"});
    EXPECT_EQ(view.you, std::nullopt);
    // The note comes from the caller itself, so the reason given matches the kind of caller.
    EXPECT_EQ(view.note, caller.explanation());
    EXPECT_TRUE(view.around.empty());
    EXPECT_EQ(view.resident.direction, std::nullopt);
    EXPECT_EQ(view.resident.tilesAway, std::nullopt);
    ASSERT_EQ(view.guardians.size(), snapshot.guardians.size());
    // Checks the written form as well, since an absent value must leave out its key and not appear
    // as null.
    const Json written = json::encode(view);
    EXPECT_FALSE(written.contains("you"));
    EXPECT_FALSE(written["resident"].contains("direction"));
    EXPECT_FALSE(written["resident"].contains("tilesAway"));
    for (size_t i = 0; i < view.guardians.size(); ++i) {
      EXPECT_EQ(view.guardians[i].handle, snapshot.guardians[i].handle);
      const Json& json = written["guardians"][i];
      for (const char* key : {"direction", "tilesAway", "project", "isSameProject"}) {
        EXPECT_FALSE(json.contains(key)) << key;
      }
    }
  }
}

// The caller names a handle that the snapshot doesn't hold, which can happen when the guardian
// leaves between finding the caller and taking the snapshot. The view then falls back to the one
// without you, with a note of its own.
TEST(RoomView, ACallerWhoseGuardianHasLeftIsToldSo) {
  const RoomView view = RoomView::build(testing::gardenRoom(), RoomCaller::guardian("gone"), {"garden"});
  EXPECT_EQ(view.you, std::nullopt);
  EXPECT_EQ(view.note, "The guardian that was you has just left the room, so none of the guardians is marked as you.");
  EXPECT_TRUE(view.around.empty());
  std::vector<std::string> order;
  for (const auto& guardian : view.guardians) order.push_back(guardian.handle);
  // "mine" stays in the list as an ordinary guardian, because a guardian is taken out of it only
  // when it is the caller.
  EXPECT_EQ(order, (std::vector<std::string>{"codex", "mine", "pi", "close"}));
  EXPECT_EQ(view.guardians[1].direction, std::nullopt);
}

// The snapshot holds keys made from a name and the salt, not names, so a name appears only if
// hashing a candidate with the same salt gives your key. When no candidate fits, a guardian with
// your key is in "your project". Two missing keys don't count as equal: the guardians may be in
// quite different projects.
TEST(RoomView, NamesAProjectOnlyThroughAMatchingKey) {
  const std::string salt = "salt-p";
  const std::string gardenKey = RoomSnapshot::projectKey("garden", salt);
  const std::string emptyKey = RoomSnapshot::projectKey("", salt);
  struct Case {
    std::string name;
    std::optional<std::string> yourKey;
    std::optional<std::string> otherKey;
    std::vector<std::string> candidates;
    std::optional<std::string> yourProject;
    std::string otherProject;
    bool isSameProject;
  };
  const std::vector<Case> cases = {
      {"a matching candidate", gardenKey, gardenKey, {"shed", "garden"}, "garden", "garden", true},
      {"no candidate matches", gardenKey, gardenKey, {"shed", "pond"}, std::nullopt, "your project", true},
      {"no candidates at all", gardenKey, gardenKey, {}, std::nullopt, "your project", true},
      {"another key", gardenKey, RoomSnapshot::projectKey("shed", salt), {"garden"}, "garden", "another project",
       false},
      {"the other has no key", gardenKey, std::nullopt, {"garden"}, "garden", "another project", false},
      {"you have no key", std::nullopt, gardenKey, {"garden"}, std::nullopt, "another project", false},
      {"neither has a key", std::nullopt, std::nullopt, {"garden"}, std::nullopt, "another project", false},
      {"empty names are never hashed", emptyKey, emptyKey, {"", "garden"}, std::nullopt, "your project", true},
  };
  for (const auto& c : cases) {
    RoomSnapshot snapshot;
    snapshot.salt = salt;
    snapshot.guardians = {guardianAt("mine", {1, 1}), guardianAt("other", {3, 3})};
    snapshot.guardians[0].projectKey = c.yourKey;
    snapshot.guardians[1].projectKey = c.otherKey;
    const RoomView view = RoomView::build(snapshot, RoomCaller::guardian("mine"), c.candidates);
    // The view's you is read through its optional on the next line, so the test must stop here if
    // it is missing.
    ASSERT_TRUE(view.you) << c.name;
    EXPECT_EQ(view.you->project, c.yourProject) << c.name;
    ASSERT_EQ(view.guardians.size(), 1U) << c.name;
    EXPECT_EQ(view.guardians[0].project, c.otherProject) << c.name;
    EXPECT_EQ(view.guardians[0].isSameProject, c.isSameProject) << c.name;
  }
}

// A standing piece is judged from the centre of its tile: from (1.9, 1.9) to (1.5, 1.5) the
// picture offset is (0, -0.4), so back. A floor piece on your tile is here whatever the offset. A
// wall piece is judged from the wall edge; from its tile's centre, the poster would sit exactly at
// (0.5, 2.5) and come out as here.
TEST(RoomView, JudgesPiecesFromTheirReferencePoints) {
  struct Case {
    std::string name;
    RoomSnapshot::Point you;
    RoomSnapshot::Piece piece;
    Direction expected;
  };
  const std::vector<Case> cases = {
      {"a floor piece on your tile, wherever you stand", {1.9, 1.9}, pieceAt("mat", {1, 1}, RoomSnapshot::Layer::floor),
       Direction::here},
      {"a standing piece on your tile, away from its centre", {1.9, 1.9},
       pieceAt("desk", {1, 1}, RoomSnapshot::Layer::standing), Direction::back},
      {"a standing piece on your tile, within 0.2 of its centre", {1.55, 1.5},
       pieceAt("desk", {1, 1}, RoomSnapshot::Layer::standing), Direction::here},
      {"a left wall piece is judged from (0, row + 0.5)", {0.5, 2.5},
       pieceAt("poster", {0, 2}, RoomSnapshot::Layer::wall), Direction::backLeft},
      {"a right wall piece is judged from (column + 0.5, 0)", {3.5, 0.5},
       pieceAt("clock", {3, 0}, RoomSnapshot::Layer::wall), Direction::backRight},
  };
  for (const auto& c : cases) {
    RoomSnapshot snapshot;
    snapshot.guardians = {guardianAt("mine", c.you)};
    snapshot.pieces = {c.piece};
    const RoomView view = RoomView::build(snapshot, RoomCaller::guardian("mine"), {});
    ASSERT_EQ(view.around.size(), 1U) << c.name;
    EXPECT_EQ(view.around[0].direction, c.expected) << c.name;
  }
}

TEST(RoomView, TileDistancesNeverOverflow) {
  RoomSnapshot snapshot;
  snapshot.guardians = {guardianAt("mine", {0.5, 0.5}), guardianAt("far", {0.5, 0.5})};
  // The tiles are replaced after guardianAt has derived them, so they no longer match the
  // positions. Both guardians stand at (0.5, 0.5), yet the distance must be the largest, which
  // shows that it is taken from the tiles alone.
  snapshot.guardians[0].tile = {largest, smallest};
  snapshot.guardians[1].tile = {smallest, largest};
  snapshot.resident.tile = {smallest, smallest};
  // One step past the largest column wraps round to the smallest: a naive
  // difference would call this piece one tile away.
  snapshot.pieces = {pieceAt("mat", {smallest, smallest}, RoomSnapshot::Layer::floor),
                     pieceAt("desk", {largest - 1, smallest + 1}, RoomSnapshot::Layer::standing)};
  const RoomView view = RoomView::build(snapshot, RoomCaller::guardian("mine"), {});
  // The true column difference is 2^64 - 1, which an int64_t can't hold, so the distance stops at
  // the largest value.
  EXPECT_EQ(view.resident.tilesAway, largest);
  ASSERT_EQ(view.guardians.size(), 1U);
  EXPECT_EQ(view.guardians[0].tilesAway, largest);
  ASSERT_EQ(view.around.size(), 1U);
  // The desk is one column and one row from your tile, close to both limits, and has to be kept:
  // guarding against overflow must not drop real neighbours.
  EXPECT_EQ(view.around[0].id, "desk");
}

// Sorting has to be stable: zed, mid and abe are all about 1.12 away in the picture and may not
// change places. The handles are out of alphabetical order, so sorting ties by handle would fail.
// "far" stands before "mid" in the snapshot but is 2 away, so it has to move to the end.
TEST(RoomView, GuardiansAtTheSameDistanceKeepTheSnapshotsOrder) {
  RoomSnapshot snapshot;
  // All three are one step from (1, 1): x = ±1, y = ±0.5.
  snapshot.guardians = {guardianAt("zed", {2, 1}), guardianAt("mine", {1, 1}), guardianAt("far", {3, 3}),
                        guardianAt("mid", {1, 2}), guardianAt("abe", {0, 1})};
  const RoomView view = RoomView::build(snapshot, RoomCaller::guardian("mine"), {});
  std::vector<std::string> order;
  for (const auto& guardian : view.guardians) order.push_back(guardian.handle);
  EXPECT_EQ(order, (std::vector<std::string>{"zed", "mid", "abe", "far"}));
  EXPECT_EQ(view.guardians[0].direction, Direction::frontRight);
  EXPECT_EQ(view.guardians[1].direction, Direction::frontLeft);
  EXPECT_EQ(view.guardians[2].direction, Direction::backLeft);
  EXPECT_EQ(view.guardians[3].direction, Direction::front);
  EXPECT_EQ(view.guardians[3].tilesAway, 2);
}

// "lost" has no usable distance, and an ordinary less-than on such values breaks the ordering
// rules std::sort and std::stable_sort rely on. Both odd guardians must come after "far", whose
// distance is 3, and keep the snapshot's order between themselves.
TEST(RoomView, GuardiansAtPositionsThatAreNotNumbersComeLast) {
  RoomSnapshot snapshot;
  snapshot.guardians = {guardianAt("lost", {nan, 1}), guardianAt("mine", {1, 1}), guardianAt("far", {4, 4}),
                        guardianAt("unreachable", {infinity, infinity}), guardianAt("near", {1, 2})};
  const RoomView view = RoomView::build(snapshot, RoomCaller::guardian("mine"), {});
  std::vector<std::string> order;
  for (const auto& guardian : view.guardians) order.push_back(guardian.handle);
  EXPECT_EQ(order, (std::vector<std::string>{"near", "far", "lost", "unreachable"}));
}

// Compares the exact text, so it also fixes the key names and their alphabetical order. Lists are
// written even when empty, which lets a reader tell "none" from "left out". The keeper's exact
// position (2.15, 2.75) doesn't appear; only its tile does.
TEST(RoomView, WritesItsJsonWithAbsentOptionalsLeftOutAndEmptyArraysWritten) {
  RoomSnapshot empty;
  empty.grid = {5, 5};
  empty.light = "day";
  empty.resident = {"robot", "laptop", {2, 2}, {2.15, 2.75}, std::nullopt};
  const RoomView view = RoomView::build(empty, RoomCaller::noAgent(), {});
  EXPECT_EQ(json::write(json::encode(view)),
            R"({"around":[],"directions":")" + std::string(RoomView::directionsNote) +
                R"(","grid":{"columns":5,"rows":5},"guardians":[],"light":"day",)"
                R"("note":"This helper was not started by a coding agent Lumbra recognises, so none of the guardians is marked as you.",)"
                R"("pieces":[],"resident":{"character":"robot","spot":"laptop","tile":{"column":2,"row":2}},)"
                R"("visitors":{"earlier":0,"here":0}})");

  // The second room has a caller with a guardian, so now the note is absent and you is present.
  // Zeros are real values and must be written, as for workingSubAgents and tilesAway, while the
  // missing activity, facing and project leave no key.
  RoomSnapshot one;
  one.guardians = {guardianAt("mine", {0.5, 0.5})};
  one.resident = {"frog", "laptop", {0, 0}, {0.5, 0.5}, std::nullopt};
  one.pieces = {pieceAt("mat", {0, 0}, RoomSnapshot::Layer::floor)};
  const Json mine = json::encode(RoomView::build(one, RoomCaller::guardian("mine"), {}));
  EXPECT_FALSE(mine.contains("note"));
  EXPECT_EQ(json::write(mine["you"]),
            R"({"agent":"Claude Code","spot":"spot","status":"idle","tile":{"column":0,"row":0},"workingSubAgents":0})");
  EXPECT_EQ(json::write(mine["around"]),
            R"([{"category":"furniture","direction":"here","id":"mat","layer":"floor","name":"mat",)"
            R"("tile":{"column":0,"row":0}}])");
  EXPECT_EQ(json::write(mine["resident"]),
            R"({"character":"frog","direction":"here","spot":"laptop","tile":{"column":0,"row":0},"tilesAway":0})");
}

// The two callers complement each other: one view has you, directions and distances but no note,
// the other has the note and none of the rest. Together they take the optional parts through the
// round trip both filled and empty.
TEST(RoomView, ReadsBackWhatItWrites) {
  const RoomSnapshot snapshot = testing::gardenRoom();
  for (const RoomCaller& caller : {RoomCaller::guardian("mine"), RoomCaller::noAgent()}) {
    const RoomView view = RoomView::build(snapshot, caller, {"garden"});
    const auto text = json::write(json::encode(view));
    const auto parsed = json::parse(text);
    ASSERT_TRUE(parsed);
    const auto decoded = json::decode<RoomView>(*parsed);
    ASSERT_TRUE(decoded.hasValue());
    EXPECT_EQ(decoded.value(), view);
  }
}

TEST(RoomView, RefusesJsonWithoutARequiredKeyOrWithAnUnknownDirection) {
  const Json valid = json::encode(RoomView::build(testing::gardenRoom(), RoomCaller::guardian("mine"), {}));
  for (const char* key : {"resident", "light", "grid", "around", "guardians", "pieces", "visitors", "directions"}) {
    // Copied afresh for each key, so just one key is missing at a time and a refusal can be traced
    // to it.
    Json broken = valid;
    broken.erase(key);
    EXPECT_FALSE(json::decode<RoomView>(broken).hasValue()) << key;
  }
  Json nulls = valid;
  // Only you and note may be absent at the top level, and null is read the same way as a missing
  // key. The view had a guardian in you, so the null really does replace a value.
  nulls["note"] = nullptr;
  nulls["you"] = nullptr;
  const auto withNulls = json::decode<RoomView>(nulls);
  ASSERT_TRUE(withNulls.hasValue());
  EXPECT_EQ(withNulls.value().you, std::nullopt);

  Json badDirection = valid;
  // The direction is optional, but a value that is present must be a known one. The whole view is
  // refused instead of being read as if the keeper had no direction.
  badDirection["resident"]["direction"] = "up";
  EXPECT_FALSE(json::decode<RoomView>(badDirection).hasValue());
}

}  // namespace roomViewTests
}  // namespace
}  // namespace vessamire
