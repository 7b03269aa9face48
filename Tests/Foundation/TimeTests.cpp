/*
 * Checks the time base, which counts seconds as a double from 2001-01-01T00:00:00Z, and the strict
 * ISO 8601 parser that produces such values. A table pairs each text with its expected seconds, or
 * with no value where the text must be refused.
 */
#include <gtest/gtest.h>

#include "Foundation/Time.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace timeTests {

// 978307200 is the Unix time of 2001-01-01T00:00:00Z, so it maps to 0 and back, and 1500 ms later
// gives 1.5.
TEST(Time, ConvertsFromUnixSecondsAndMilliseconds) {
  EXPECT_EQ(TimeBase::fromUnixSeconds(978307200.0), 0.0);
  EXPECT_EQ(TimeBase::fromUnixMilliseconds(978307201500.0), 1.5);
  EXPECT_EQ(TimeBase::toUnixSeconds(0.0), 978307200.0);
  EXPECT_EQ(TimeBase::distantPast, -63114076800.0);
  // 2000 Gregorian years of 146097 days per 400 after 2001-01-01.
  EXPECT_EQ(TimeBase::distantFuture, 5 * 146097 * 86400.0);
}

struct DateCase {
  const char* text;
  std::optional<double> expected;  // seconds since 2001
};

class ISO8601Parsing : public ::testing::TestWithParam<DateCase> {};

TEST_P(ISO8601Parsing, ReadsStrictInternetDateTimes) {
  const auto& c = GetParam();
  const auto parsed = parseISO8601(c.text);
  // Presence is asserted first, so both optionals hold a value when they are dereferenced below.
  ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
  if (parsed) {
    EXPECT_NEAR(*parsed, *c.expected, 1e-6) << c.text;
  }
}

// 2025-03-01T12:34:56Z is 1740832496 Unix seconds.
constexpr double march = 1740832496.0 - 978307200.0;

// An offset is subtracted to reach UTC: +01:00 takes 3600 seconds off, and -0230, valid without a
// colon, adds 2.5 * 3600 = 9000.
INSTANTIATE_TEST_SUITE_P(Cases, ISO8601Parsing, ::testing::ValuesIn(std::vector<DateCase>{
    DateCase{"2001-01-01T00:00:00Z", 0.0},
    DateCase{"2025-03-01T12:34:56Z", march},
    DateCase{"2025-03-01T12:34:56.789Z", march + 0.789},
    DateCase{"2025-03-01T12:34:56.5+01:00", march + 0.5 - 3600},
    DateCase{"2025-03-01T12:34:56-0230", march + 9000},
    DateCase{"2024-02-29T00:00:00Z", 1709164800.0 - 978307200.0},
    DateCase{"2025-02-29T00:00:00Z", std::nullopt},
    DateCase{"2025-13-01T00:00:00Z", std::nullopt},
    DateCase{"2025-01-32T00:00:00Z", std::nullopt},
    DateCase{"2025-01-01T24:00:00Z", std::nullopt},
    DateCase{"2025-01-01T23:60:00Z", std::nullopt},
    DateCase{"2025-01-01T23:00:00", std::nullopt},
    DateCase{"2025-01-01 23:00:00Z", std::nullopt},
    DateCase{"2025-01-01T23:00:00.Z", std::nullopt},
    DateCase{"2025-01-01T23:00:00Zjunk", std::nullopt},
    DateCase{"", std::nullopt}}));

// Here equality is exact, without the tolerance used above, and one millisecond must still be told
// apart.
TEST(Time, EqualTextsGiveExactlyEqualTimes) {
  EXPECT_EQ(parseISO8601("2025-03-01T12:34:56.789Z"), parseISO8601("2025-03-01T12:34:56.789Z"));
  EXPECT_LT(*parseISO8601("2025-03-01T12:34:56.788Z"), *parseISO8601("2025-03-01T12:34:56.789Z"));
}

}  // namespace timeTests
}  // namespace
}  // namespace vessamire
