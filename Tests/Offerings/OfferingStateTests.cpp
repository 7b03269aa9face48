/*
 * Checks how an OfferingState starts, is written as JSON and is read back, with a short check of
 * RoomLooks equality at the end. A fresh state takes both its generators from one seed, which the
 * engine derives from the install time. The written form is compared byte for byte, and a filled
 * state must survive writing, parsing and decoding unchanged. Decoding is strict about missing
 * keys and wrong types, except that the two day fields may be absent or null.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Foundation/JsonCoding.h"
#include "Offerings/OfferingEngine.h"
#include "Offerings/OfferingState.h"
#include "Offerings/RoomLooks.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace offeringStateTests {

const json::WriteOptions stateFile{.pretty = true, .escapeSlashes = true};

Offering offering(std::string id) { return Offering{std::move(id), Offering::Kind::gold, "Gold Offering", 100, 45, 10}; }

TEST(OfferingState, FreshStateFromASeed) {
  const OfferingState fresh(0, std::nullopt, 25);
  EXPECT_EQ(fresh.random.state, 0u);
  // The shop generator starts from the seed XORed with 0x53484F50, so the two generators differ
  // although they share one seed; with seed 0 that leaves the constant itself.
  EXPECT_EQ(fresh.shopSeed.state, 0x53484F50u);
  // One milestone offering per full ten of the third argument: 25 gives 2, 9 gives 0.
  EXPECT_EQ(fresh.milestoneOfferings, 2);
  EXPECT_EQ(fresh.agentMinutes, AgentMinutes());
  EXPECT_EQ(fresh.slots.size(), OfferingState::slotCount);
  EXPECT_TRUE(fresh.offerings().empty());
  EXPECT_EQ(OfferingState(0, std::nullopt, 9).milestoneOfferings, 0);
  EXPECT_EQ(OfferingState(0, std::nullopt, 0), OfferingState());
  EXPECT_EQ(OfferingState(0x0123456789ABCDEFULL, 40, 0).shopSeed.state, 0x0123456789ABCDEFULL ^ 0x53484F50ULL);
  EXPECT_EQ(OfferingState(7, 40, 0).agentMinutes, AgentMinutes(40));
}

TEST(OfferingState, NewStateIsSeededWithTheInstallMilliseconds) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<Time> installedAt;
    uint64_t seed;
  };
  // Times count from 978307200 seconds after the Unix epoch, so 800000000.5 is 1778307200.5 Unix
  // seconds, or 1778307200500 milliseconds. For -0.0009 seconds, the -0.9 milliseconds truncate to
  // 0. The extreme cases matter because converting a double that does not fit the integer type is
  // undefined behaviour in C++.
  const Case cases[] = {
      {std::nullopt, 0},
      {800000000.5, 1778307200500ULL},
      {TimeBase::fromUnixSeconds(0), 0},
      // Truncated toward zero, then taken as its two's-complement pattern.
      {TimeBase::fromUnixSeconds(-1.5), static_cast<uint64_t>(-1500LL)},
      {TimeBase::fromUnixSeconds(-0.0009), 0},
      // Beyond the 64-bit range: clamped to its ends; NaN seeds with 0.
      {1e300, 0x7FFFFFFFFFFFFFFFULL},
      {-1e300, 0x8000000000000000ULL},
      {nan, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OfferingEngine::seed(c.installedAt), c.seed) << c.installedAt.value_or(-1);
    const OfferingState state = OfferingEngine::newState(c.installedAt, 31);
    EXPECT_EQ(state.random.state, c.seed);
    EXPECT_EQ(state.shopSeed.state, c.seed ^ 0x53484F50ULL);
    EXPECT_EQ(state.milestoneOfferings, 3);
  }
  EXPECT_EQ(OfferingEngine::newState(800000000.5, 0).agentMinutes.through(), 800000000.5);
}

TEST(OfferingState, OfferingsAreTheFilledSlotsInOrder) {
  OfferingState state;
  state.slots = {offering("offering-1"), std::nullopt, offering("offering-2"), std::nullopt};
  ASSERT_EQ(state.offerings().size(), 2u);
  EXPECT_EQ(state.offerings()[0].id, "offering-1");
  EXPECT_EQ(state.offerings()[1].id, "offering-2");
  state.collection = {"mat.moss", "frog.mint"};
  // Ownership compares whole ids: frog alone does not match frog.mint.
  EXPECT_TRUE(state.owns("frog.mint"));
  EXPECT_FALSE(state.owns("frog"));
}

TEST(OfferingState, FreshStateWrittenByteForByte) {
  // Keys come out sorted, empty containers stay on one line and the two unset days are left out.
  // The generators are written as decimal strings: 1397247824 is 0x53484F50. Renaming a key or
  // changing the writer's spacing breaks this test.
  EXPECT_EQ(json::write(json::encode(OfferingState()), stateFile),
            "{\n"
            "  \"agentMinutes\" : {\n"
            "    \"sessionsByKind\" : [],\n"
            "    \"tracks\" : {}\n"
            "  },\n"
            "  \"bankedMinutes\" : 0,\n"
            "  \"boughtToday\" : [],\n"
            "  \"collection\" : [],\n"
            "  \"earned\" : 0,\n"
            "  \"equipped\" : {},\n"
            "  \"housewarmingGiven\" : false,\n"
            "  \"legendaries\" : 0,\n"
            "  \"milestoneOfferings\" : 0,\n"
            "  \"openings\" : 0,\n"
            "  \"openingsSinceLegendary\" : 0,\n"
            "  \"petals\" : 0,\n"
            "  \"random\" : \"0\",\n"
            "  \"shopSeed\" : \"1397247824\",\n"
            "  \"slots\" : [\n"
            "    null,\n"
            "    null,\n"
            "    null,\n"
            "    null\n"
            "  ]\n"
            "}");
}

// Gives each written key a value other than its fresh one, so that a field lost in coding shows
// up; the 12 yields one milestone offering.
OfferingState busyState() {
  OfferingState state(42, 7.5, 12);
  state.slots = {std::nullopt, offering("offering-4"), std::nullopt, std::nullopt};
  state.petals = 17;
  state.collection = {"room.garden", "mat.moss"};
  state.equipped = {{"room", "room.garden"}, {"mat", "mat.moss"}};
  state.bankedMinutes = 12.75;
  (void)state.random.next();
  state.openings = 9;
  state.legendaries = 1;
  state.openingsSinceLegendary = 3;
  state.lastMorningDay = 20260115;
  state.housewarmingGiven = true;
  state.earned = 4;
  state.shopDay = 20260116;
  state.boughtToday = {"effect.hearts"};
  return state;
}

TEST(OfferingState, RoundTripsEveryField) {
  const OfferingState state = busyState();
  const Json written = json::encode(state);
  EXPECT_EQ(written["lastMorningDay"], 20260115);
  // Repeats the single draw made in busyState: the saved text is the generator's current state,
  // not the seed 42 it began with.
  SeededRandom drawn(42);
  (void)drawn.next();
  EXPECT_EQ(written["random"], std::to_string(drawn.state));
  EXPECT_EQ(written["shopSeed"], std::to_string(42 ^ 0x53484F50));
  // Goes through text, so the writer and the parser are covered as well as the coding.
  const auto reread = json::decode<OfferingState>(*json::parse(json::write(written, stateFile)));
  ASSERT_TRUE(reread.hasValue()) << reread.error().description;
  EXPECT_EQ(*reread, state);
  EXPECT_FALSE(json::encode(OfferingState()).contains("lastMorningDay"));
  EXPECT_FALSE(json::encode(OfferingState()).contains("shopDay"));
}

TEST(OfferingState, SlotCountIsTakenAsRead) {
  for (size_t count : {0u, 3u, 5u}) {
    Json written = json::encode(OfferingState());
    // Reading neither pads nor cuts to slotCount, so code that indexes slots after a load cannot
    // count on four of them.
    written["slots"] = Json::array();
    for (size_t i = 0; i < count; ++i) written["slots"].push_back(nullptr);
    const auto read = json::decode<OfferingState>(written);
    ASSERT_TRUE(read.hasValue());
    EXPECT_EQ(read->slots.size(), count);
  }
}

TEST(OfferingState, EveryKeyButTheTwoDaysIsRequired) {
  const Json written = json::encode(busyState());
  for (const auto& [key, value] : written.items()) {
    Json partial = written;
    partial.erase(key);
    // The expected value is true only for the two days, so this checks both that they may be
    // missing and that no other key may.
    EXPECT_EQ(json::decode<OfferingState>(partial).hasValue(), key == "lastMorningDay" || key == "shopDay") << key;
  }
  struct Bad {
    const char* key;
    Json value;
  };
  // Each value has the wrong type or form for its key, such as a fraction for petals, or a bare
  // number or negative text for a generator. The optional shopDay still fails when it is present
  // as text.
  const Bad bad[] = {{"petals", 1.5},          {"random", 5},        {"shopSeed", "-3"}, {"slots", Json::object()},
                     {"slots", Json::array({1})}, {"equipped", Json::object({{"mat", 3}})}, {"housewarmingGiven", 1},
                     {"bankedMinutes", "12"}, {"collection", nullptr}, {"shopDay", "x"}};
  for (const Bad& b : bad) {
    // A new copy each time, so exactly one value is wrong.
    Json broken = written;
    broken[b.key] = b.value;
    EXPECT_FALSE(json::decode<OfferingState>(broken).hasValue()) << b.key << " " << b.value.dump();
  }
  // An explicit null counts the same as a missing day.
  Json nullDays = written;
  nullDays["shopDay"] = nullptr;
  nullDays["lastMorningDay"] = nullptr;
  const auto read = json::decode<OfferingState>(nullDays);
  ASSERT_TRUE(read.hasValue());
  EXPECT_EQ(read->shopDay, std::nullopt);
  EXPECT_EQ(read->lastMorningDay, std::nullopt);
}

TEST(RoomLooks, EffectAndThemeDefaultToNone) {
  RoomLooks looks;
  looks.variants = {{"mat", "moss"}};
  looks.characters = {{"frog", "frog-mint"}};
  EXPECT_EQ(looks.effect, std::nullopt);
  EXPECT_EQ(looks.theme, std::nullopt);
  RoomLooks withEffect = looks;
  withEffect.effect = "leaf";
  // Equality includes the effect, so setting it alone makes two looks differ.
  EXPECT_NE(looks, withEffect);
  EXPECT_EQ(looks, (RoomLooks{{{"mat", "moss"}}, {{"frog", "frog-mint"}}, std::nullopt, std::nullopt}));
}

}  // namespace offeringStateTests
}  // namespace
}  // namespace vessamire
