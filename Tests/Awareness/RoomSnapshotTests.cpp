/*
 * Checks how a room snapshot is put together from room items, occupants and a resident, how its
 * salted keys come out, and how a process reference is matched to a running process. Most build
 * tests pass their input through one helper with fixed surroundings and then read the finished
 * snapshot's fields in memory; the written bytes are not examined here. The tests share no mutable
 * state, so they can run in any order. What they do share is the salt "salt-a": the keys expected
 * in the key table come back in the build tests, so changing that default breaks several of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Awareness/RoomSnapshot.h"
#include "Jump/RunningProcess.h"
#include "ProcessTables.h"
#include "RoomSnapshotSamples.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomSnapshotTests {

using testing::occupant;
using testing::roomItem;

// Fixes whatever a test does not care about: a 6 by 6 grid, the standard resident, no offstage
// processes, no visitors, daylight and a written time of 0. The default salt has to stay the one
// used in the key table, since guardian handles and project keys are compared with values from
// there.
RoomSnapshot buildWith(std::vector<RoomItem> items, std::vector<RoomSnapshot::Occupant> occupants,
                       std::string salt = "salt-a") {
  return RoomSnapshot::build({6, 6}, items, RoomSnapshot::Resident::standard(), occupants, {}, {0, 0},
                             RoomLighting::Phase::day, salt, 0);
}

// An empty string passes, because all_of holds for an empty range, so callers check the length
// separately. Uppercase digits fail.
bool isLowercaseHex(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Expected keys were computed with another SHA-256 implementation over
// salt, NUL, kind, NUL, value.
TEST(RoomSnapshotKeys, AreTheFirstEightDigestBytesInLowercaseHex) {
  struct Case {
    std::string salt, kind, value, key;
  };
  // The rows differ by one input at a time. "claude-code:abc" gives three different keys: as a
  // session under each of two salts, and as a project. The empty row shows that an empty salt and
  // value still yield a full key, and the last one that non-ASCII text is hashed too.
  const std::vector<Case> cases = {
      {"salt-a", "session", "claude-code:abc", "4ce7167dcecbd9f6"},
      {"salt-b", "session", "claude-code:abc", "61b81f49ecf3183a"},
      {"salt-a", "project", "claude-code:abc", "30245f3e2af664f2"},
      {"salt-a", "project", "vessamire", "788911c36fec13df"},
      {"", "session", "", "938d8328e86374df"},
      {"salt-a", "project", "caf\u00e9/\u00fc", "22c4db5e1621bbe3"},
  };
  for (const auto& c : cases) {
    // Any kind other than "session" goes to projectKey, so a mistyped kind in the table would fail
    // on its key instead of being reported.
    const std::string key = c.kind == "session" ? RoomSnapshot::sessionHandle(c.value, c.salt)
                                                : RoomSnapshot::projectKey(c.value, c.salt);
    EXPECT_EQ(key, c.key) << c.salt << " " << c.kind << " " << c.value;
  }
  // Ties the table to the builder: a guardian's handle must equal sessionHandle of its session ID
  // under the snapshot's own salt.
  const auto built = buildWith({}, {occupant("claude-code:abc", AgentKind::claudeCode, AgentPanelStatus::idle,
                                             CompanionSpot::back())});
  EXPECT_EQ(built.guardians.at(0).handle, "4ce7167dcecbd9f6");
}

TEST(RoomSnapshotKeys, SaltsAreFreshLowercaseUUIDs) {
  const std::string salt = RoomSnapshot::makeSalt();
  // Fatal on purpose, as the loop below indexes up to position 23.
  ASSERT_EQ(salt.size(), 36u);
  for (size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(salt[i], '-');
  std::string digits = salt;
  // Erases every hyphen, so 32 characters left of 36 means that the four positions checked above
  // hold the only ones.
  std::erase(digits, '-');
  EXPECT_EQ(digits.size(), 32u);
  EXPECT_TRUE(isLowercaseHex(digits)) << salt;
  EXPECT_NE(RoomSnapshot::makeSalt(), salt);
  // Eight digest bytes at two hex digits each make 16 characters, here with a generated salt
  // instead of a fixed one.
  const std::string key = RoomSnapshot::projectKey("vessamire", salt);
  EXPECT_EQ(key.size(), 16u);
  EXPECT_TRUE(isLowercaseHex(key));
}

TEST(RoomSnapshotBuild, WallPiecesFaceTheirWallAndOthersKeepTheirFacing) {
  using Layer = RoomPlacement::Layer;
  // For wall pieces the tile decides the facing: column 0 gives front-right even though the clock
  // asks for back-right, and row 0 gives front-left where the poster names none. Off the wall, a
  // given facing is kept and a missing one stays missing.
  const auto snapshot = buildWith(
      {roomItem("clock", "Clock", PieceCategory::decor, {0, 2, Layer::wall, Facing::backRight}),
       roomItem("poster", "Poster", PieceCategory::decor, {2, 0, Layer::wall, std::nullopt}),
       roomItem("lamp", "Lamp", PieceCategory::furniture, {3, 1, Layer::object, Facing::backLeft}),
       roomItem("rug", "Rug", PieceCategory::furniture, {1, 2, Layer::floor, std::nullopt})},
      {});
  // Stops here if a piece was dropped, since operator[] below does no bounds check.
  ASSERT_EQ(snapshot.pieces.size(), 4u);
  EXPECT_EQ(snapshot.pieces[0].facing, Facing::frontRight);
  EXPECT_EQ(snapshot.pieces[1].facing, Facing::frontLeft);
  EXPECT_EQ(snapshot.pieces[2].facing, Facing::backLeft);
  EXPECT_EQ(snapshot.pieces[3].facing, std::nullopt);
  EXPECT_EQ(snapshot.pieces[0].layer, RoomSnapshot::Layer::wall);
  EXPECT_EQ(snapshot.pieces[2].layer, RoomSnapshot::Layer::standing);
  EXPECT_EQ(snapshot.pieces[3].layer, RoomSnapshot::Layer::floor);
  EXPECT_EQ(snapshot.pieces[2].tile, (RoomSnapshot::Tile{3, 1}));
}

TEST(RoomSnapshotBuild, PiecesTakeTheirCurrentPlacementNotTheirHome) {
  auto item = roomItem("lamp", "Lamp", PieceCategory::furniture, {3, 1, RoomPlacement::Layer::object, std::nullopt});
  // roomItem puts the same placement in the piece and in the item. Changing only the item's makes
  // them differ, so a builder reading the piece's own would give tile 3,1.
  item.placement = {4, 5, RoomPlacement::Layer::object, std::nullopt};
  const auto snapshot = buildWith({item}, {});
  EXPECT_EQ(snapshot.pieces.at(0).tile, (RoomSnapshot::Tile{4, 5}));
}

TEST(RoomSnapshotBuild, PiecePointsLieOnTheirWallOrAtTheirTileCentre) {
  struct Case {
    RoomSnapshot::Layer layer;
    int64_t column, row;
    RoomSnapshot::Point point;
  };
  // A tile's centre is half a unit past its column and row. On a wall, the coordinate that is 0
  // stays 0 and only the other gets its half: 0,2 becomes 0,2.5. The last row has the same tile
  // but stands, giving 0.5,2.5, so the layer decides and not column 0 alone.
  const std::vector<Case> cases = {
      {RoomSnapshot::Layer::wall, 0, 2, {0, 2.5}},
      {RoomSnapshot::Layer::wall, 3, 0, {3.5, 0}},
      {RoomSnapshot::Layer::floor, 1, 2, {1.5, 2.5}},
      {RoomSnapshot::Layer::standing, 0, 2, {0.5, 2.5}},
  };
  for (const auto& c : cases) {
    RoomSnapshot::Piece piece;
    piece.tile = {c.column, c.row};
    piece.layer = c.layer;
    EXPECT_EQ(piece.point(), c.point) << c.column << "," << c.row;
  }
}

TEST(RoomSnapshotBuild, GuardiansShowActivityOnlyWhileWorkingAndNeverNegativeSubAgents) {
  std::vector<RoomSnapshot::Occupant> occupants;
  // Every status gets the same activity and the same count of -3, so differences in the result
  // come from the status alone. The indexes below rely on allCases running waiting, working, idle,
  // ended.
  for (const auto status : agentPanelStatus::allCases) {
    auto o = occupant("s", AgentKind::codex, status, CompanionSpot::back());
    o.activity = ActivityKind::push;
    o.workingSubAgents = -3;
    occupants.push_back(o);
  }
  const auto snapshot = buildWith({}, occupants);
  ASSERT_EQ(snapshot.guardians.size(), 4u);
  EXPECT_EQ(snapshot.guardians[0].status, RoomSnapshot::Status::waiting);
  EXPECT_EQ(snapshot.guardians[1].status, RoomSnapshot::Status::working);
  EXPECT_EQ(snapshot.guardians[2].status, RoomSnapshot::Status::idle);
  EXPECT_EQ(snapshot.guardians[3].status, RoomSnapshot::Status::ended);
  for (size_t i = 0; i < 4; ++i) {
    // Only index 1, the working guardian, keeps its activity; the count is raised to 0 for all
    // four.
    EXPECT_EQ(snapshot.guardians[i].activity, i == 1 ? std::optional(ActivityKind::push) : std::nullopt) << i;
    EXPECT_EQ(snapshot.guardians[i].workingSubAgents, 0);
  }
}

TEST(RoomSnapshotBuild, GuardiansStandOnTheirSpotFacingTheirOwnWay) {
  // The explicit facing differs from the laptop spot's own, so the check below tells the two
  // apart. The tile 2,2 is the whole part of the position 2.15,2.75.
  auto o = occupant("cursor:1", AgentKind::cursor, AgentPanelStatus::waiting, CompanionSpot::laptop(), Facing::backLeft);
  o.workingSubAgents = 3;
  o.projectName = "vessamire";
  o.process = ProcessReference{7, std::nullopt};
  o.processIsAmbiguous = true;
  const auto guardian = buildWith({}, {o}).guardians.at(0);
  EXPECT_EQ(guardian.agent, AgentKind::cursor);
  EXPECT_EQ(guardian.spot, CompanionSpot::laptop().id);
  EXPECT_EQ(guardian.tile, (RoomSnapshot::Tile{2, 2}));
  EXPECT_EQ(guardian.position, (RoomSnapshot::Point{2.15, 2.75}));
  EXPECT_EQ(guardian.facing, Facing::backLeft);
  EXPECT_EQ(guardian.workingSubAgents, 3);
  EXPECT_EQ(guardian.projectKey, "788911c36fec13df");
  EXPECT_EQ(guardian.process, (ProcessReference{7, std::nullopt}));
  EXPECT_TRUE(guardian.processIsAmbiguous);

  // An empty project name counts as none and gets no key, unlike an empty session value, which is
  // hashed in the key table.
  o.projectName = "";
  EXPECT_EQ(buildWith({}, {o}).guardians.at(0).projectKey, std::nullopt);
  o.projectName = std::nullopt;
  EXPECT_EQ(buildWith({}, {o}).guardians.at(0).projectKey, std::nullopt);
}

TEST(RoomSnapshotBuild, KeepsWhatItIsHandedInOrder) {
  // The session IDs, and the offstage pids 9 and 3, run against sorted order, so a builder that
  // sorted them would fail. The unequal grid sides and visitor counts likewise expose swapped
  // fields.
  const auto a = occupant("b-second", AgentKind::pi, AgentPanelStatus::idle, CompanionSpot::front());
  const auto b = occupant("a-first", AgentKind::pi, AgentPanelStatus::idle, CompanionSpot::right());
  const std::vector<ProcessReference> offstage = {{9, 1.5}, {3, std::nullopt}};
  const auto resident = RoomSnapshot::Resident::on("robot", CompanionSpot::nook());
  const auto snapshot = RoomSnapshot::build({5, 7}, {}, resident, {a, b}, offstage, {2, 3},
                                            RoomLighting::Phase::night, "pepper", 12.5);
  EXPECT_EQ(snapshot.schemaVersion, 1);
  EXPECT_EQ(snapshot.writtenAt, 12.5);
  EXPECT_EQ(snapshot.salt, "pepper");
  EXPECT_EQ(snapshot.grid, (RoomGrid{5, 7}));
  EXPECT_EQ(snapshot.guardians.at(0).spot, CompanionSpot::front().id);
  EXPECT_EQ(snapshot.guardians.at(1).spot, CompanionSpot::right().id);
  EXPECT_EQ(snapshot.offstage, offstage);
  EXPECT_EQ(snapshot.visitors, (RoomSnapshot::Visitors{2, 3}));
  EXPECT_EQ(snapshot.light, "night");
  EXPECT_EQ(snapshot.resident.character, "robot");
  EXPECT_EQ(snapshot.resident.tile, (RoomSnapshot::Tile{0, 1}));
  EXPECT_EQ(snapshot.resident.position, (RoomSnapshot::Point{0.5, 1.5}));
  EXPECT_EQ(snapshot.resident.facing, Facing::frontRight);
}

TEST(RoomSnapshotResident, StandardIsTheFrogOnTheLaptopSpot) {
  const auto& standard = RoomSnapshot::Resident::standard();
  EXPECT_EQ(standard.character, "frog");
  EXPECT_EQ(standard.spot, CompanionSpot::laptop().id);
  EXPECT_EQ(standard.tile, (RoomSnapshot::Tile{2, 2}));
  EXPECT_EQ(standard.facing, CompanionSpot::laptop().facing);
}

TEST(RoomSnapshotTile, TakesTheTileUnderAFractionalSpot) {
  CompanionSpot spot = CompanionSpot::corner();  // (4.84, 4.16)
  EXPECT_EQ(RoomSnapshot::Tile::under(spot), (RoomSnapshot::Tile{4, 4}));
  // Rounds down instead of toward zero: -0.5 gives -1, where a plain integer cast would give 0.
  // Not-a-number gives 0, and must be caught before any cast, as converting it to an integer is
  // undefined in C++.
  spot.column = -0.5;
  spot.row = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(RoomSnapshot::Tile::under(spot), (RoomSnapshot::Tile{-1, 0}));
}

TEST(RoomSnapshotNames, CharacterWordsAndLayers) {
  // The words are not unique: three kinds share "small cat", so a kind cannot be recovered from
  // its word.
  const std::vector<std::pair<AgentKind, std::string>> words = {
      {AgentKind::claudeCode, "frog"},  {AgentKind::codex, "robot"},     {AgentKind::openCode, "black cat"},
      {AgentKind::cursor, "white cat"}, {AgentKind::grokBot, "small cat"}, {AgentKind::warp, "small cat"},
      {AgentKind::pi, "small cat"}};
  for (const auto& [kind, word] : words) EXPECT_EQ(RoomSnapshot::characterName(kind), word);
  EXPECT_EQ(RoomSnapshot::layerOf(RoomPlacement::Layer::floor), RoomSnapshot::Layer::floor);
  EXPECT_EQ(RoomSnapshot::layerOf(RoomPlacement::Layer::object), RoomSnapshot::Layer::standing);
  EXPECT_EQ(RoomSnapshot::layerOf(RoomPlacement::Layer::wall), RoomSnapshot::Layer::wall);
}

TEST(ProcessReference, NamesTheSameProcessByPidAndStartWithinAHundredthOfASecond) {
  const double start = 1765500000.0;
  const auto startedAt = [](double unixSeconds) { return std::optional<Time>(TimeBase::fromUnixSeconds(unixSeconds)); };
  // Only the pid and start time vary; the other arguments are constant, so no case turns on them.
  const auto process = [](int32_t pid, std::optional<Time> started) {
    return testing::runningProcess(pid, 1, "claude", {}, std::nullopt, started);
  };
  struct Case {
    ProcessReference reference;
    RunningProcess process;
    bool same;
  };
  // The pid must always agree. Start times count only when both sides have one, so a missing start
  // on either side still matches. With both known, 0.009 seconds apart is the same process and
  // 0.01 apart is not, in either direction.
  const std::vector<Case> cases = {
      {{42, std::nullopt}, process(42, startedAt(start)), true},
      {{42, start}, process(42, std::nullopt), true},
      {{42, start}, process(42, startedAt(start + 0.009)), true},
      {{42, start}, process(42, startedAt(start - 0.009)), true},
      {{42, start}, process(42, startedAt(start + 0.01)), false},
      {{42, start}, process(42, startedAt(start - 0.01)), false},
      {{42, std::nullopt}, process(43, std::nullopt), false},
      {{42, start}, process(43, startedAt(start)), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reference.is(c.process), c.same) << c.reference.pid << " vs " << c.process.pid;
  }
  // The reference holds its start in Unix seconds, so converting from Time must give the number
  // back exactly; an absent start stays absent instead of becoming 0.
  EXPECT_EQ(ProcessReference::started(42, startedAt(start)), (ProcessReference{42, start}));
  EXPECT_EQ(ProcessReference::started(42, std::nullopt), (ProcessReference{42, std::nullopt}));
}

}  // namespace roomSnapshotTests
}  // namespace
}  // namespace vessamire
