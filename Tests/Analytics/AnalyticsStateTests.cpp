/*
 * Exercises AnalyticsState, the queue between recorded events and sending. Uncounted events go
 * straight into pending, while counted ones add up in tallies, one per event and time window,
 * until roll() closes the window and moves the sum to pending. A sender then asks maySend(), takes
 * a copy with nextBatch() and reports back through delivered() or failed(), which clears or
 * extends the retry wait. The tests pass the time in explicitly and check the size limits,
 * unusable times and the JSON form as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Analytics/AnalyticsState.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Foundation/TimeZone.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace analyticsStateTests {

using E = AnalyticsEvent;
using Limits = AnalyticsState::Limits;

// The result is dereferenced without a check, so the arguments must name a real moment. The year
// is fixed to 2026.
Time utc(int month, int day, int hour, int minute, int second) {
  return *TimeZone::utc().instant({2026, month, day, hour, minute, second});
}
// The cast drops fractions toward zero, which matches how the state stores the time of an
// uncounted event.
int64_t unix(Time at) { return static_cast<int64_t>(TimeBase::toUnixSeconds(at)); }

// The identifier is given in upper case so that the lower-casing in the constructor becomes
// visible.
AnalyticsState fresh() { return AnalyticsState(*UUID::parse("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9")); }

TEST(AnalyticsState, FreshStateHasLowerCasedIdentifier) {
  const AnalyticsState state = fresh();
  EXPECT_EQ(state.installID, "0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9");
  EXPECT_TRUE(state.isEmpty());
  EXPECT_EQ(state.failures, 0);
  EXPECT_FALSE(state.retryAt);
  // A UUID in text form has 32 hex digits and 4 hyphens.
  EXPECT_EQ(AnalyticsState(UUID::random()).installID.size(), 36u);
}

TEST(AnalyticsState, CountedEventsAddUpPerHour) {
  AnalyticsState state = fresh();
  const E codex = E::QuestionShown{AgentKind::codex};
  // Both times fall into the window that starts at 10:00:00, so they share one tally with 3 + 2 =
  // 5.
  state.record(codex, 3, utc(3, 7, 10, 20, 5));
  state.record(codex, 2, utc(3, 7, 10, 59, 59));
  ASSERT_EQ(state.tallies.size(), 1u);
  EXPECT_EQ(state.tallies[0].record.at, unix(utc(3, 7, 10, 0, 0)));
  EXPECT_EQ(state.tallies[0].count, 5);
  // An open tally keeps its sum beside the record. The record gets its own count only when roll()
  // closes the window.
  EXPECT_FALSE(state.tallies[0].record.count);
  state.record(codex, 1, utc(3, 7, 11, 0, 0));
  ASSERT_EQ(state.tallies.size(), 2u);
  EXPECT_EQ(state.counted(codex), 6);
  EXPECT_TRUE(state.pending.empty());

  // At exactly 11:00:00 the 10:00 window is over and becomes a record with count 5. The window
  // that starts at this moment stays open, so counted() falls from 6 to 1: it looks at open
  // tallies only, not at pending.
  state.roll(utc(3, 7, 11, 0, 0));
  ASSERT_EQ(state.pending.size(), 1u);
  EXPECT_EQ(state.pending[0],
            AnalyticsRecord("question_shown", unix(utc(3, 7, 10, 0, 0)), {{"agent", "codex"}}, 5));
  ASSERT_EQ(state.tallies.size(), 1u);
  EXPECT_EQ(state.tallies[0].record.at, unix(utc(3, 7, 11, 0, 0)));
  EXPECT_EQ(state.counted(codex), 1);
}

TEST(AnalyticsState, CountsOfZeroOrLessRecordNothing) {
  AnalyticsState state = fresh();
  // One uncounted and one counted event, because the two take different paths and both have to
  // reject such counts.
  state.record(E::AppLaunched{}, 0, utc(3, 7, 10, 0, 0));
  state.record(E::JumpUsed{}, -4, utc(3, 7, 10, 0, 0));
  EXPECT_TRUE(state.isEmpty());
}

TEST(AnalyticsState, UncountedEventIsOneRecordToTheSecond) {
  AnalyticsState state = fresh();
  // The count of 5 is ignored for an uncounted event and the 0.75 seconds are dropped, which
  // leaves a single record without a count.
  state.record(E::AppLaunched{}, 5, utc(3, 7, 10, 20, 5) + 0.75);
  ASSERT_EQ(state.pending.size(), 1u);
  EXPECT_EQ(state.pending[0], AnalyticsRecord("app_launched", unix(utc(3, 7, 10, 20, 5)), {}));
  // Before 1970 seconds are truncated toward zero, windows floored.
  AnalyticsState early = fresh();
  // At -1.5 seconds the uncounted event is stored at -1. The window is floored instead: the hour
  // that contains -1.5 starts at -3600, whereas truncation would have put it at 0, after the
  // event.
  early.record(E::FirstLaunch{}, 1, TimeBase::fromUnixSeconds(-1.5));
  early.record(E::JumpUsed{}, 1, TimeBase::fromUnixSeconds(-1.5));
  EXPECT_EQ(early.pending[0].at, -1);
  EXPECT_EQ(early.tallies[0].record.at, -3600);
}

TEST(AnalyticsState, TallyCountsStopAtTheLimit) {
  AnalyticsState state = fresh();
  state.record(E::JumpUsed{}, 250000, utc(3, 7, 10, 0, 0));
  EXPECT_EQ(state.tallies[0].count, 100000);
  AnalyticsState near = fresh();
  // 99990 + 50 would be 100040, so the limit also holds for a sum of two small counts.
  near.record(E::JumpUsed{}, 99990, utc(3, 7, 10, 0, 0));
  near.record(E::JumpUsed{}, 50, utc(3, 7, 10, 1, 0));
  EXPECT_EQ(near.tallies[0].count, 100000);
  // Adding this to the existing 100000 would overflow int64_t, so the limit has to be applied
  // without forming the plain sum first.
  near.record(E::JumpUsed{}, std::numeric_limits<int64_t>::max(), utc(3, 7, 10, 2, 0));
  EXPECT_EQ(near.tallies[0].count, 100000);
}

TEST(AnalyticsState, FullQueueDropsTheOldest) {
  AnalyticsState state = fresh();
  // One record per second fills the default queue of 1000 exactly. The next record pushes out the
  // one from 10:00:00, which makes 10:00:01 the new front.
  for (int i = 0; i < 1000; ++i) state.record(E::AppLaunched{}, 1, utc(3, 7, 10, 0, 0) + i);
  ASSERT_EQ(state.pending.size(), 1000u);
  state.record(E::FirstLaunch{}, 1, utc(3, 7, 12, 0, 0));
  ASSERT_EQ(state.pending.size(), 1000u);
  EXPECT_EQ(state.pending.front().at, unix(utc(3, 7, 10, 0, 1)));
  EXPECT_EQ(state.pending.back().name, "first_launch");
}

TEST(AnalyticsState, MarkDayOncePerLocalDayInEachZone) {
  const TimeZone utcZone = TimeZone::utc();
  const TimeZone tokyo = *TimeZone::named("Asia/Tokyo");
  AnalyticsState state = fresh();
  // The first mark of a day queues the record with its own time. The second mark at 23:59:59 falls
  // on the same day and adds nothing.
  state.markDay(utc(3, 7, 10, 0, 0), utcZone);
  state.markDay(utc(3, 7, 23, 59, 59), utcZone);
  ASSERT_EQ(state.pending.size(), 1u);
  EXPECT_EQ(state.lastActiveDay, "2026-03-07");
  EXPECT_EQ(state.pending[0], AnalyticsRecord("daily_active", unix(utc(3, 7, 10, 0, 0)), {}));
  state.markDay(utc(3, 8, 0, 0, 0), utcZone);
  EXPECT_EQ(state.pending.size(), 2u);
  EXPECT_EQ(state.lastActiveDay, "2026-03-08");

  // 20:00 UTC on the 7th is already the 8th in Tokyo, the 7th in UTC.
  AnalyticsState there = fresh();
  there.markDay(utc(3, 7, 20, 0, 0), tokyo);
  EXPECT_EQ(there.lastActiveDay, "2026-03-08");
  // Tokyo is nine hours ahead of UTC, so 14:59:59 UTC is the last second of the 8th there and
  // 15:00:00 UTC begins the 9th.
  there.markDay(utc(3, 8, 14, 59, 59), tokyo);
  EXPECT_EQ(there.pending.size(), 1u);
  there.markDay(utc(3, 8, 15, 0, 0), tokyo);
  EXPECT_EQ(there.lastActiveDay, "2026-03-09");
  EXPECT_EQ(there.pending.size(), 2u);
}

TEST(AnalyticsState, RollKeepsRecordsExactlyAsOldAsTheLimit) {
  AnalyticsState state = fresh();
  const Time now = utc(3, 14, 10, 0, 0);
  // The default age limit is 604800 seconds, which is seven days. This record is one second too
  // old, the next one sits exactly on the limit and stays.
  state.record(E::AppLaunched{}, 1, now - 604801);
  state.record(E::AppLaunched{}, 1, now - 604800);
  state.record(E::AppLaunched{}, 1, now);
  // The half second must not count: the second record would then be 604800.5 seconds old and be
  // dropped. Ages are therefore measured in whole seconds.
  state.roll(now + 0.5);
  ASSERT_EQ(state.pending.size(), 2u);
  EXPECT_EQ(state.pending[0].at, unix(now) - 604800);
}

TEST(AnalyticsState, RollClosesTalliesInOrderBehindQueuedRecordsThenTrims) {
  AnalyticsState state = fresh();
  Limits limits;
  limits.pending = 3;
  state.record(E::AppLaunched{}, 1, utc(3, 7, 9, 30, 0), limits);
  state.record(E::AppLaunched{}, 1, utc(3, 7, 9, 31, 0), limits);
  state.record(E::JumpUsed{}, 2, utc(3, 7, 9, 10, 0), limits);
  state.record(E::RoomArranged{}, 1, utc(3, 7, 10, 10, 0), limits);
  state.record(E::WindowOpened{}, 4, utc(3, 7, 8, 10, 0), limits);
  // The 9:00 and 8:00 windows are over and go behind the queued records in the order in which
  // their tallies were opened, not by time. That makes four records for a limit of 3, so the one
  // from 9:30 is dropped. The 10:00 window is still open and remains a tally.
  state.roll(utc(3, 7, 10, 30, 0), limits);
  ASSERT_EQ(state.pending.size(), 3u);
  EXPECT_EQ(state.pending[0].name, "app_launched");
  EXPECT_EQ(state.pending[0].at, unix(utc(3, 7, 9, 31, 0)));
  EXPECT_EQ(state.pending[1], AnalyticsRecord("jump_used", unix(utc(3, 7, 9, 0, 0)), {}, 2));
  EXPECT_EQ(state.pending[2], AnalyticsRecord("window_opened", unix(utc(3, 7, 8, 0, 0)), {}, 4));
  ASSERT_EQ(state.tallies.size(), 1u);
  EXPECT_EQ(state.tallies[0].record.name, "room_arranged");
}

TEST(AnalyticsState, MaySendOnlyWithRecordsAndAfterTheRetryTime) {
  AnalyticsState state = fresh();
  EXPECT_FALSE(state.maySend(utc(3, 7, 10, 0, 0)));
  state.record(E::AppLaunched{}, 1, utc(3, 7, 10, 0, 0));
  EXPECT_TRUE(state.maySend(utc(3, 7, 10, 0, 0)));
  // The retry time itself is already allowed, one second earlier is not. A time that is not a
  // number must not pass as "late enough".
  state.retryAt = utc(3, 7, 11, 0, 0);
  EXPECT_FALSE(state.maySend(utc(3, 7, 10, 59, 59)));
  EXPECT_TRUE(state.maySend(utc(3, 7, 11, 0, 0)));
  EXPECT_FALSE(state.maySend(std::nan("")));
}

TEST(AnalyticsState, RetryWaitsDoubleUpToTwelveHours) {
  AnalyticsState state = fresh();
  const Time at = utc(3, 7, 10, 0, 0);
  // The wait is 300 seconds doubled for each earlier failure in a row. The eighth gives 300 * 128
  // = 38400, the ninth would give 76800 and is cut to 43200.
  const double waits[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 43200, 43200};
  for (const double wait : waits) {
    state.failed(at);
    EXPECT_EQ(*state.retryAt, at + wait) << state.failures;
  }
  // The failure counter stays at its maximum instead of overflowing, and the wait remains at the
  // longest value.
  state.failures = std::numeric_limits<int64_t>::max();
  state.failed(at);
  EXPECT_EQ(state.failures, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(*state.retryAt, at + 43200);
  Limits generous;
  // With the cap out of the way the doubling still ends after 19 steps: 2^19 is 524288. This keeps
  // the wait finite however many failures there were.
  generous.longestRetry = 1e12;
  state.failed(at, generous);
  EXPECT_EQ(*state.retryAt, at + 300 * 524288.0);
  state.record(E::AppLaunched{}, 1, at);
  // A delivery ends the series of failures, so the next failure starts again from the shortest
  // wait.
  state.delivered(1);
  EXPECT_EQ(state.failures, 0);
  EXPECT_FALSE(state.retryAt);
}

TEST(AnalyticsState, BatchesAndDeliveriesTakeFromTheFront) {
  AnalyticsState state = fresh();
  for (int i = 0; i < 120; ++i) state.record(E::AppLaunched{}, 1, utc(3, 7, 10, 0, 0) + i);
  // Taking a batch only copies up to 50 records from the front. They stay in pending until they
  // are reported as delivered, so a failed attempt loses nothing.
  const auto batch = state.nextBatch();
  ASSERT_EQ(batch.size(), 50u);
  EXPECT_EQ(batch.front().at, unix(utc(3, 7, 10, 0, 0)));
  EXPECT_EQ(batch.back().at, unix(utc(3, 7, 10, 0, 49)));
  EXPECT_EQ(state.pending.size(), 120u);
  Limits negative;
  negative.batch = -3;
  EXPECT_TRUE(state.nextBatch(negative).empty());

  AnalyticsState twenty = fresh();
  for (int i = 0; i < 20; ++i) twenty.record(E::AppLaunched{}, 1, utc(3, 7, 10, 0, 0));
  // A number above the queue length empties the queue and must not reach past its end.
  twenty.delivered(500);
  EXPECT_TRUE(twenty.pending.empty());
}

TEST(AnalyticsState, DeliveredRecordsAreRecognisedByIdentity) {
  AnalyticsState state = fresh();
  Limits limits;
  limits.pending = 4;
  // Equal in value, yet only the sent ones go.
  for (int i = 0; i < 3; ++i) state.record(E::AppLaunched{}, 1, utc(3, 7, 10, 0, 0), limits);
  const auto sent = state.nextBatch(limits);
  // The queue would hold six records and is trimmed to four: the last sent one and three new ones.
  // Removing three from the front by number would take two unsent records along, so delivered()
  // has to compare identities and removes just one.
  for (int i = 0; i < 3; ++i) state.record(E::AppLaunched{}, 1, utc(3, 7, 10, 0, 0), limits);
  ASSERT_EQ(state.pending.size(), 4u);  // two of the sent ones were trimmed away
  state.delivered(sent);
  EXPECT_EQ(state.pending.size(), 3u);
  for (const auto& record : state.pending) {
    for (const auto& gone : sent) EXPECT_NE(record.identity, gone.identity);
  }
}

TEST(AnalyticsState, CountedSumsEveryWindowOfTheEvent) {
  AnalyticsState state = fresh();
  const E pi = E::SessionSeen{AgentKind::pi};
  state.record(pi, 2, utc(3, 7, 9, 0, 0));
  state.record(pi, 3, utc(3, 7, 10, 0, 0));
  state.record(E::SessionSeen{AgentKind::codex}, 7, utc(3, 7, 10, 0, 0));
  EXPECT_EQ(state.counted(pi), 5);
  // Both windows have closed by 11:00, so their sums are now in pending and counted() no longer
  // includes them.
  state.roll(utc(3, 7, 11, 0, 0));
  EXPECT_EQ(state.counted(pi), 0);
}

TEST(AnalyticsState, TimesWithoutWholeSecondsChangeNothing) {
  // Casting such values to int64_t would be undefined behaviour or give a meaningless second. The
  // last one lies just below 2^63, so it tests the edge of the range and not only values far
  // outside it.
  const double times[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e19, -1e19, 9.2233720368547e18};
  for (const double at : times) {
    AnalyticsState state = fresh();
    state.record(E::AppLaunched{}, 1, at);
    state.record(E::JumpUsed{}, 1, at);
    state.markDay(at, TimeZone::utc());
    state.roll(at);
    EXPECT_TRUE(state.isEmpty()) << at;
    EXPECT_FALSE(state.lastActiveDay);
    // The failure is counted even though no usable retry time can be derived from the given
    // moment.
    state.failed(at);
    EXPECT_EQ(state.failures, 1);
  }
  // Odd window widths and ages stay defined.
  Limits odd;
  // Width and age take the same odd value, and a record may or may not survive. The check
  // therefore only bounds the queue; the main point is that no division or cast goes wrong.
  for (const double width : {std::nan(""), -5.0, 0.5, 1e300, std::numeric_limits<double>::infinity()}) {
    odd.countedOver = width;
    odd.age = width;
    AnalyticsState state = fresh();
    state.record(E::JumpUsed{}, 1, utc(3, 7, 10, 20, 5), odd);
    state.record(E::AppLaunched{}, 1, utc(3, 7, 10, 20, 5), odd);
    state.roll(utc(3, 7, 10, 20, 5), odd);
    EXPECT_LE(state.pending.size(), 1u) << width;
  }
  // Even with windows of half a second the start is stored as a whole second, so 10:20:05.9 gives
  // 10:20:05.
  odd.countedOver = 0.5;
  AnalyticsState state = fresh();
  state.record(E::JumpUsed{}, 1, utc(3, 7, 10, 20, 5) + 0.9, odd);
  EXPECT_EQ(state.tallies[0].record.at, unix(utc(3, 7, 10, 20, 5)));
}

TEST(AnalyticsState, JsonRoundTripWithDatesSince1970) {
  AnalyticsState state = fresh();
  state.lastActiveDay = "2026-03-07";
  state.record(E::AppLaunched{}, 1, utc(3, 7, 10, 0, 0));
  state.record(E::QuestionShown{AgentKind::codex}, 5, utc(3, 7, 10, 0, 0));
  state.failures = 2;
  // The half second is exact in binary, so it survives writing and reading without a rounding
  // difference.
  state.retryAt = TimeBase::fromUnixSeconds(1772877600.5);
  const Json encoded = json::encode(state);
  // Keys are written in sorted order. The uncounted record has no "count" key at all, while empty
  // details are still written as an object. The identity of a record does not appear.
  EXPECT_EQ(json::write(encoded),
            R"({"failures":2,"installID":"0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9","lastActiveDay":"2026-03-07",)"
            R"("pending":[{"at":1772877600,"details":{},"name":"app_launched"}],"retryAt":1772877600.5,)"
            R"("tallies":[{"count":5,"record":{"at":1772877600,"details":{"agent":"codex"},"name":"question_shown"}}]})");
  const auto decoded = json::decode<AnalyticsState>(encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, state);
  // Decoded records receive new identities. The states still compare equal, so equality of records
  // must leave the identity out.
  EXPECT_NE(decoded->pending[0].identity, 0u);
  EXPECT_NE(decoded->pending[0].identity, state.pending[0].identity);
}

TEST(AnalyticsState, DecodingNeedsTheQueueButNotTheDates) {
  const auto minimal = json::parse(R"({"installID":"x","pending":[],"tallies":[],"failures":0})");
  const auto decoded = json::decode<AnalyticsState>(*minimal);
  ASSERT_TRUE(decoded);
  EXPECT_FALSE(decoded->lastActiveDay);
  EXPECT_FALSE(decoded->retryAt);
  // In order: no failures, no tallies, no identifier, a fractional time, a detail that is not a
  // string, and a retry time of the wrong type. The last one shows that an optional field may be
  // absent but not malformed.
  const char* broken[] = {
      R"({"installID":"x","pending":[],"tallies":[]})",
      R"({"installID":"x","pending":[],"failures":0})",
      R"({"pending":[],"tallies":[],"failures":0})",
      R"({"installID":"x","pending":[{"name":"a","at":1.5,"details":{}}],"tallies":[],"failures":0})",
      R"({"installID":"x","pending":[{"name":"a","at":1,"details":{"k":1}}],"tallies":[],"failures":0})",
      R"({"installID":"x","pending":[],"tallies":[],"failures":0,"retryAt":"soon"})",
  };
  for (const char* text : broken) EXPECT_FALSE(json::decode<AnalyticsState>(*json::parse(text))) << text;
}

}  // namespace analyticsStateTests
}  // namespace
}  // namespace vessamire
