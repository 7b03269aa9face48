/*
 * Checks the two directions between stored time text and Time values: date parses text with
 * optional fraction and offset, and text writes UTC to the whole second. A table pairs each input
 * with its Unix seconds or with nothing when it must be refused. A second test fixes the written
 * form, then sends several times through text and back through date to show that the two agree.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Listeners/WarpTimes.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace warpTimesTests {

// 2025-01-15T10:23:45Z in seconds since 1970.
constexpr double january15 = 1736936625.0;

// An empty unixSeconds means the text must be refused.
struct DateCase {
  const char* text;
  std::optional<double> unixSeconds;
};

class WarpDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(WarpDates, ParsesStoredTimes) {
  const auto& c = GetParam();
  const auto parsed = warpTimes::date(c.text);
  // This has to stop the test on a mismatch, because the comparison below dereferences the
  // expected value whenever parsing succeeded.
  ASSERT_EQ(parsed.has_value(), c.unixSeconds.has_value()) << c.text;
  if (parsed) {
    EXPECT_EQ(*parsed, TimeBase::fromUnixSeconds(*c.unixSeconds)) << c.text;
  }
}

// To undo an offset it is subtracted: 12:53:45+0230 becomes 10:23:45, and 23:23:45-11:00 on the
// 14th becomes 10:23:45 on the 15th. The colon and the minutes of an offset may be absent, but its
// hour needs two digits. Second 60.5 runs on into the next minute, here half a second into 2017.
// The lower bound applies after the offset is removed, so 01:00:00+01:00 on 1 January 1970 is
// refused as zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, WarpDates,
    ::testing::ValuesIn(std::vector<DateCase>{
        DateCase{"2025-01-15 10:23:45.123456", january15 + 0.123456},
        DateCase{"2025-01-15T10:23:45Z", january15},
        DateCase{"2025-01-15 10:23:45", january15},
        DateCase{"  2025-01-15   10:23:45  ", january15},
        // Offsets are east of UTC and are taken back out.
        DateCase{"2025-01-15T12:23:45+02:00", january15},
        DateCase{"2025-01-15T05:23:45-05:00", january15},
        DateCase{"2025-01-15T12:53:45+0230", january15},
        DateCase{"2025-01-15T11:23:45+01", january15},
        DateCase{"2025-01-15T10:23:45+02:00", january15 - 7200},
        DateCase{"2025-01-14T23:23:45-11:00", january15},
        // A leap second is accepted below 61.
        DateCase{"2016-12-31 23:59:60.5", 1483228800.0 + 0.5},
        DateCase{"2024-02-29 00:00:00", 1709164800.0},
        DateCase{"1970-01-01 00:00:01", 1.0},
        // Out-of-range fields are refused, not carried into the next field.
        DateCase{"2025-13-15 10:23:45", std::nullopt},
        DateCase{"2025-00-15 10:23:45", std::nullopt},
        DateCase{"2025-01-32 10:23:45", std::nullopt},
        DateCase{"2025-02-29 10:23:45", std::nullopt},
        DateCase{"2025-01-00 10:23:45", std::nullopt},
        DateCase{"2025-01-15 25:23:45", std::nullopt},
        DateCase{"2025-01-15 24:00:00", std::nullopt},
        DateCase{"2025-01-15 10:60:45", std::nullopt},
        DateCase{"2025-01-15 10:23:61", std::nullopt},
        DateCase{"2025-01-15T10:23:45+24:00", std::nullopt},
        DateCase{"2025-01-15T10:23:45+02:60", std::nullopt},
        DateCase{"2025-01-15T10:23:45+2:00", std::nullopt},
        DateCase{"2025-01-15T10:23:45Zjunk", std::nullopt},
        // Not one second after 1970 began.
        DateCase{"1970-01-01 00:00:00", std::nullopt},
        DateCase{"1970-01-01 00:00:00.9", std::nullopt},
        DateCase{"1970-01-01T01:00:00+01:00", std::nullopt},
        // Malformed.
        DateCase{"2025-01-15", std::nullopt},
        DateCase{"2025-01-15 10:23", std::nullopt},
        DateCase{"2025-01-15 10:23:45 extra", std::nullopt},
        DateCase{"2025-01 10:23:45", std::nullopt},
        DateCase{"2025-01-15 10:23:4x", std::nullopt},
        DateCase{"2025-01-15 10:23:nan", std::nullopt},
        DateCase{"2025-01-15 10:23:1e1", std::nullopt},
        DateCase{"2025-01-15 -1:23:45", std::nullopt},
        // A date piece that is no number voids the date rather than being passed over.
        DateCase{"2025-x-01-15 10:23:45", std::nullopt},
        DateCase{"2025-01-15-junk 10:23:45", std::nullopt},
        DateCase{"2025-99999999999-01-15 10:23:45", std::nullopt},
        DateCase{"", std::nullopt}}));

TEST(WarpTimes, WritesUTCTextForSQL) {
  // The fraction is cut, not rounded: .999 still prints second 45.
  EXPECT_EQ(warpTimes::text(TimeBase::fromUnixSeconds(january15 + 0.999)), "2025-01-15 10:23:45");
  EXPECT_EQ(warpTimes::text(TimeBase::fromUnixSeconds(0)), "1970-01-01 00:00:00");
  // Cutting goes downward, not toward zero, so half a second before 1970 falls in the last second
  // of 1969.
  EXPECT_EQ(warpTimes::text(TimeBase::fromUnixSeconds(-0.5)), "1969-12-31 23:59:59");
  EXPECT_EQ(warpTimes::text(TimeBase::fromUnixSeconds(951782400.0)), "2000-02-29 00:00:00");
  // A raw Time of 0 is the start of 2001, which is why Unix values go through fromUnixSeconds
  // first.
  EXPECT_EQ(warpTimes::text(0), "2001-01-01 00:00:00");
  // Infinity and NaN have no calendar date and give empty text instead.
  EXPECT_EQ(warpTimes::text(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(warpTimes::text(std::numeric_limits<double>::quiet_NaN()), "");
  // What it writes, it reads back.
  for (const double unix : {1.0, 86399.0, 1709164800.0, 4102444799.0}) {
    // The values are whole seconds, since text drops fractions, and start at 1 because date
    // refuses 1970's first instant. The last one is the final second of 2099.
    const auto time = TimeBase::fromUnixSeconds(unix);
    EXPECT_EQ(warpTimes::date(warpTimes::text(time)), time) << unix;
  }
}

}  // namespace warpTimesTests
}  // namespace
}  // namespace vessamire
