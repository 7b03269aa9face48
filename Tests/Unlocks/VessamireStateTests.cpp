/*
 * Checks the saved state as data: lookups on it, and what survives encoding to JSON and decoding
 * again. Texts go through read, which parses and then decodes; roundTrip writes a state first and
 * reads that. Some members are left out when they equal what the decoder would rebuild, so writer
 * and reader must agree on the fresh values derived from install time and counters. Decoding
 * refuses a state that lacks required members but rebuilds the ledger, offerings and desk when
 * their shape is wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/JsonCoding.h"
#include "Offerings/OfferingEngine.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace vessamireStateTests {

using Layer = RoomPlacement::Layer;

const json::WriteOptions stateFile{.pretty = true, .escapeSlashes = true};

VessamireState::PlacedPiece placed(std::string id, int64_t column, bool arranged = false) {
  return {std::move(id), {column, 1, Layer::object, std::nullopt}, arranged};
}

// Two failures are kept apart: text that isn't JSON fails the test here, while a refusal by the
// decoder is returned. A typo in a text that ought to be refused therefore can't pass for the
// refusal.
Expected<VessamireState, DecodeError> read(const std::string& text) {
  const auto parsed = json::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return json::decode<VessamireState>(parsed.value_or(Json()));
}

Expected<VessamireState, DecodeError> roundTrip(const VessamireState& state) {
  return read(json::write(json::encode(state), stateFile));
}

// A state with something in every field.
VessamireState busyState() {
  VessamireState state;
  // The half second would show up a writer that rounds times.
  state.installedAt = 790000123.5;
  state.stats.pushes = 12;
  state.stats.pullRequests = 3;
  state.stats.researchRuns = 1;
  state.stats.agentKinds = {AgentKind::codex};
  state.history.pushes = 40;
  state.achievements = {{"first-push", 790000200, "codex pushed", false}, {"night-owl", 790000300, "", true}};
  state.pieces = {placed("laptop", 2), placed("lantern", 3, true)};
  state.countedMilestones = {{"codex:a:1#codePushed", 790000150}};
  state.countedThrough = 790000100;
  state.ledger = MilestoneLedger{};
  state.ledger->since = 790000150;
  state.ledger->days["2026-01-15"] = MilestoneCounts(1, 0, 0);
  // Has to come after the install time and the counters, from which fresh offerings are made. The
  // 9 petals then set them apart from fresh ones, so that they get written at all.
  state.offerings = state.freshOfferings();
  state.offerings.petals = 9;
  state.desk = Desk(2);
  return state;
}

TEST(VessamireState, QueriesTheRoomAndTheAchievements) {
  const VessamireState state = busyState();
  EXPECT_TRUE(state.isUnlocked("lantern"));
  EXPECT_FALSE(state.isUnlocked("bed"));
  EXPECT_EQ(state.unlockedPieceIDs(), (std::vector<std::string>{"laptop", "lantern"}));
  EXPECT_EQ(state.placement("bed"), std::nullopt);
  EXPECT_TRUE(state.hasEarned("night-owl"));
  EXPECT_FALSE(state.hasEarned("night"));
  EXPECT_EQ(state.earned("first-push")->detail, "codex pushed");
  EXPECT_EQ(state.earned("nope"), std::nullopt);

  // With two entries of one id the first wins, for pieces and achievements alike.
  VessamireState twice;
  twice.pieces = {placed("mat", 4), placed("mat", 5)};
  EXPECT_EQ(twice.placement("mat")->column, 4);
  twice.achievements = {{"a", 1, "first", false}, {"a", 2, "second", false}};
  EXPECT_EQ(twice.earned("a")->detail, "first");
}

// The 9 pull requests in history don't show in progress. A kind with a count of zero reads as 0
// through the index but has no entry in counts().
TEST(VessamireState, ProgressCountsTheCountersOnly) {
  VessamireState state;
  state.stats.pushes = 4;
  state.stats.researchRuns = 2;
  state.history.pullRequests = 9;
  EXPECT_EQ(state.progress(), MilestoneCounts(4, 0, 2));
  EXPECT_EQ(state.progress()[Milestone::pullRequestOpened], 0);
  EXPECT_EQ(state.progress().counts().count(Milestone::pullRequestOpened), 0u);
}

TEST(VessamireState, MakeGivesTheFreshOfferingsOfTheInstallTime) {
  const VessamireState made = VessamireState::make(790000000, {}, {}, {}, {}, {}, std::nullopt, std::nullopt,
                                                   std::nullopt, Desk());
  EXPECT_EQ(made.offerings, OfferingEngine::newState(790000000, 0));
  EXPECT_EQ(made.offerings.random.state, OfferingEngine::seed(790000000));
  EXPECT_EQ(VessamireState{}.offerings, OfferingEngine::newState(std::nullopt, 0));
  OfferingState kept;
  kept.petals = 3;
  EXPECT_EQ(VessamireState::make(790000000, {}, {}, {}, {}, {}, std::nullopt, std::nullopt, kept, Desk(1)).offerings, kept);
}

TEST(VessamireState, RoundTripsEveryField) {
  const VessamireState state = busyState();
  const Json written = json::encode(state);
  for (const char* key : {"installedAt", "stats", "history", "achievements", "pieces", "countedMilestones",
                          "countedThrough", "ledger", "offerings", "desk"}) {
    EXPECT_TRUE(written.contains(key)) << key;
  }
  // Fails when one more member is written without being added to the list above, which by itself
  // would still pass.
  EXPECT_EQ(written.size(), 10u);
  const auto reread = roundTrip(state);
  ASSERT_TRUE(reread.hasValue()) << reread.error().description;
  EXPECT_EQ(*reread, state);
}

TEST(VessamireState, FreshOfferingsAndAnEmptyDeskAreLeftOut) {
  VessamireState state = busyState();
  state.offerings = state.freshOfferings();
  state.desk = Desk();
  state.installedAt.reset();
  state.countedThrough.reset();
  state.ledger.reset();
  // Made again now that the install time is gone: offerings are left out when they equal the fresh
  // ones of the state as it is written.
  state.offerings = state.freshOfferings();
  const Json written = json::encode(state);
  for (const char* key : {"installedAt", "countedThrough", "ledger", "offerings", "desk"}) {
    EXPECT_FALSE(written.contains(key)) << key;
  }
  const auto reread = roundTrip(state);
  ASSERT_TRUE(reread.hasValue()) << reread.error().description;
  EXPECT_EQ(*reread, state);

  // The fresh state takes the milestones counted so far into account.
  EXPECT_EQ(state.freshOfferings().milestoneOfferings, 1);
  // Made for 0 milestones, these differ from the fresh ones. Left out, they would come back with
  // milestoneOfferings at 1, so they have to be written.
  state.offerings = OfferingEngine::newState(state.installedAt, 0);
  EXPECT_TRUE(json::encode(state).contains("offerings"));
  EXPECT_EQ(roundTrip(state).value(), state);
}

TEST(VessamireState, PlacedPiecesWriteIsArrangedOnlyWhenTrue) {
  EXPECT_EQ(json::write(json::encode(placed("mat", 2))),
            R"({"pieceID":"mat","placement":{"column":2,"layer":1,"row":1}})");
  EXPECT_EQ(json::write(json::encode(placed("mat", 2, true))),
            R"({"isArranged":true,"pieceID":"mat","placement":{"column":2,"layer":1,"row":1}})");
}

// The legacy form holds one count per kind instead of stats. 3 pushes and 2 research runs give 5
// tool calls, one session and offerings for 5 milestones; the kind named other adds nothing.
TEST(VessamireState, ReadsTheLegacyProgress) {
  const auto state = read(R"({"progress":{"codePushed":3,"researchPerformed":2,"other":7},"pieces":[],"countedMilestones":{}})");
  ASSERT_TRUE(state.hasValue()) << state.error().description;
  Stats expected;
  expected.pushes = 3;
  expected.researchRuns = 2;
  expected.toolCalls = 5;
  expected.sessions = 1;
  EXPECT_EQ(state->stats, expected);
  EXPECT_EQ(state->history, Stats());
  EXPECT_TRUE(state->achievements.empty());
  EXPECT_EQ(state->ledger, std::nullopt);
  EXPECT_EQ(state->desk, Desk());
  EXPECT_EQ(state->offerings, OfferingEngine::newState(std::nullopt, 5));

  // A null stats counts as absent, so progress is used; with no counts in it, sessions stays 0
  // instead of becoming 1.
  const auto none = read(R"({"stats":null,"progress":{},"pieces":[],"countedMilestones":{}})");
  ASSERT_TRUE(none.hasValue());
  EXPECT_EQ(none->stats, Stats());

  // Sums of hand-edited counts saturate.
  const auto huge = read(
      R"({"progress":{"codePushed":9223372036854775807,"pullRequestOpened":9223372036854775807},"pieces":[],"countedMilestones":{}})");
  ASSERT_TRUE(huge.hasValue());
  // Adding the two largest values would overflow, which is undefined for signed integers, so the
  // sum stops at the maximum, and a tenth of that gives the offerings.
  EXPECT_EQ(huge->stats.toolCalls, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(huge->offerings.milestoneOfferings, std::numeric_limits<int64_t>::max() / 10);
}

TEST(VessamireState, RefusesStatesMissingWhatIsRequired) {
  // Besides missing members, these cover ones that may be absent but must have the right type when
  // present, such as history and installedAt, and an empty stats, which isn't taken for all zeros.
  const char* bad[] = {
      R"({"pieces":[],"countedMilestones":{}})",
      R"({"progress":{},"countedMilestones":{}})",
      R"({"progress":{},"pieces":[]})",
      R"({"progress":{"codePushed":1.5},"pieces":[],"countedMilestones":{}})",
      R"({"progress":[],"pieces":[],"countedMilestones":{}})",
      R"({"stats":{},"pieces":[],"countedMilestones":{}})",
      R"({"progress":{},"pieces":{},"countedMilestones":{}})",
      R"({"progress":{},"pieces":[],"countedMilestones":{"a":"now"}})",
      R"({"progress":{},"pieces":[],"countedMilestones":{},"history":3})",
      R"({"progress":{},"pieces":[],"countedMilestones":{},"achievements":[{}]})",
      R"({"progress":{},"pieces":[],"countedMilestones":{},"installedAt":"2026"})",
      R"({"progress":{},"pieces":[],"countedMilestones":{},"countedThrough":true})",
      R"([])",
  };
  for (const char* text : bad) EXPECT_FALSE(read(text).hasValue()) << text;
}

// 23 pushes give 2 offerings, one for each full ten. An offerings object with nothing but petals
// is rebuilt whole, so its 3 petals are dropped and not merged in.
TEST(VessamireState, LenientMembersOfTheWrongShapeAreRebuilt) {
  const std::string start = R"({"installedAt":790000000,"progress":{"codePushed":23},"pieces":[],"countedMilestones":{})";
  for (const char* members : {R"(,"ledger":[],"offerings":3,"desk":"full")",
                              R"(,"ledger":{"days":7},"offerings":{"petals":3},"desk":{"scrolls":1.5})",
                              R"(,"ledger":null,"offerings":null,"desk":null)", ""}) {
    const auto state = read(start + members + "}");
    ASSERT_TRUE(state.hasValue()) << members;
    EXPECT_EQ(state->ledger, std::nullopt) << members;
    EXPECT_EQ(state->offerings, OfferingEngine::newState(790000000, 23)) << members;
    EXPECT_EQ(state->offerings.milestoneOfferings, 2);
    EXPECT_EQ(state->desk, Desk()) << members;
  }
}

TEST(VessamireState, AHandEditedDeskIsHeldToItsCapacity) {
  const std::string start = R"({"progress":{},"pieces":[],"countedMilestones":{},"desk":)";
  EXPECT_EQ(read(start + R"({"scrolls":1000000}})").value().desk.scrolls, 6);
  EXPECT_EQ(read(start + R"({"scrolls":-4}})").value().desk.scrolls, 0);
  VessamireState state = read(start + R"({"scrolls":9223372036854775807}})").value();
  // The count is held to 0 through 6 while reading, so putAway works from 6 and gives 12, not from
  // the int64 maximum.
  EXPECT_EQ(state.desk.putAway(), 12);
}

}  // namespace vessamireStateTests
}  // namespace
}  // namespace vessamire
