/*
 * Pins down the seeded generator: its exact output sequence, how a draw maps into an integer
 * range, and its JSON form. A change to the sequence alters every result drawn from an existing
 * seed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Foundation/JsonCoding.h"
#include "Offerings/SeededRandom.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace seededRandomTests {

TEST(SeededRandom, FollowsSplitMix64) {
  SeededRandom random(0);
  EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFULL);
  // The state moves by a fixed step per draw, so saving it is enough to carry on the sequence.
  EXPECT_EQ(random.state, 0x9E3779B97F4A7C15ULL);
  EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ULL);
}

TEST(SeededRandom, IntInDrawsOnceAndMapsIntoTheRange) {
  SeededRandom random(0);
  // The range holds 11 values and the first draw leaves remainder 1 when divided by 11, hence 10 +
  // 1 = 11.
  EXPECT_EQ(random.intIn(10, 20), 11);
  EXPECT_EQ(random, SeededRandom(0x9E3779B97F4A7C15ULL));

  // A range of one value still uses up a draw, so later draws do not shift with the width of the
  // range.
  SeededRandom single(0);
  EXPECT_EQ(single.intIn(5, 5), 5);
  EXPECT_EQ(single.state, 0x9E3779B97F4A7C15ULL);

  // Ranges beyond the callers' small ones stay defined.
  constexpr int64_t lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
  SeededRandom whole(0);
  // The 2^64 possible values are one more than a 64-bit count can hold. The whole draw is offset
  // from the lowest value, which flips its top bit: 0xE2... becomes 0x62...
  EXPECT_EQ(whole.intIn(lowest, highest), static_cast<int64_t>(0x6220A8397B1DCDAFULL));
  SeededRandom empty(0);
  // With the bounds reversed, the lower-bound argument is returned and a draw is still taken.
  EXPECT_EQ(empty.intIn(3, 2), 3);
  EXPECT_EQ(empty.state, 0x9E3779B97F4A7C15ULL);
  SeededRandom high(0);
  const int64_t drawn = high.intIn(highest - 1, highest);
  EXPECT_TRUE(drawn == highest - 1 || drawn == highest);
}

TEST(SeededRandom, JsonIsADecimalString) {
  EXPECT_EQ(json::write(json::encode(SeededRandom(0))), R"("0")");
  EXPECT_EQ(json::write(json::encode(SeededRandom(UINT64_MAX))), R"("18446744073709551615")");
}

TEST(SeededRandom, ReadsSeedsAndRefusesWhatIsNoSeed) {
  struct Case {
    Json text;
    std::optional<uint64_t> state;
  };
  // One leading sign is accepted, but a minus only before zeros. 18446744073709551616 is 2^64, one
  // more than the state can hold.
  const Case cases[] = {
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      {"+5", 5},
      {"-0", 0},
      {"-000", 0},
      {"007", 7},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"0x10", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string& text = c.text.get_ref<const std::string&>();
    const auto read = json::decode<SeededRandom>(c.text);
    if (c.state) {
      ASSERT_TRUE(read.hasValue()) << text;
      EXPECT_EQ(read->state, *c.state) << text;
    } else {
      ASSERT_FALSE(read.hasValue()) << text;
      EXPECT_EQ(read.error().kind, DecodeError::Kind::dataCorrupted);
      EXPECT_EQ(read.error().description, "Not a seed: " + text);
    }
  }
  EXPECT_EQ(json::write(json::encode(json::decode<SeededRandom>(Json("+5")).value())), R"("5")");
  // A JSON number is refused even when it would fit.
  EXPECT_FALSE(json::decode<SeededRandom>(Json(5)).hasValue());
}

}  // namespace seededRandomTests
}  // namespace
}  // namespace vessamire
