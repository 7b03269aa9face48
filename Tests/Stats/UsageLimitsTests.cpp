/*
 * Checks how a usage snapshot becomes the meters shown for each agent, with their percentages,
 * levels and reset wording. The instant, time zone and locale are passed into every call, so
 * expected texts do not hang on the machine's clock or settings. The helper covers one agent's
 * windows; tests about several agents build the snapshot themselves, and the choice of recent
 * agents and the reset wording are called directly.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/TimeZone.h"
#include "Sessions/AgentSession.h"
#include "Stats/UsageLimits.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace usageLimitsTests {

using Level = UsageLimits::Level;
using Meter = UsageLimits::Meter;

// Monday 2024-07-01 12:00:00 UTC.
const Time now = TimeBase::fromUnixSeconds(1719835200);
const TimeZone utc = TimeZone::utc();

// Stores the windows under codex for that kind and under claude for any other, then asks for that
// kind alone. The reading is dated a minute before now, which the meter test expects back.
UsageLimits limitsOf(const std::vector<SubscriptionUsage::Window>& windows, AgentKind kind = AgentKind::claudeCode) {
  SubscriptionUsageReader::Snapshot snapshot;
  const SubscriptionUsage usage{windows, std::nullopt, now - 60};
  (kind == AgentKind::codex ? snapshot.codex : snapshot.claude) = usage;
  return UsageLimits(snapshot, {kind}, now, utc, "en_US");
}

TEST(UsageLimits, RoundsPercentAndJudgesLevelOnTheUnroundedValue) {
  struct Case {
    double used;
    std::optional<int> percent;
    Level level;
  };
  // The level changes at 70 and at 90, both included, and is taken before rounding: 69.6 is
  // displayed as 70 yet stays calm, and 89.5 is displayed as 90 yet is only near. Halves round up,
  // so 0.5 gives 1. Values outside the range are clamped: 150 gives 100 and -3 gives 0.
  const std::vector<Case> cases = {{69.6, 70, Level::calm}, {89.5, 90, Level::near}, {90, 90, Level::high},
                                   {70, 70, Level::near},   {0.5, 1, Level::calm},   {100, 100, Level::high},
                                   {0, 0, Level::calm},     {150, 100, Level::high}, {-3, 0, Level::calm}};
  for (const auto& each : cases) {
    // The reset has to lie ahead of now; otherwise the percentage would be dropped.
    const auto limits = limitsOf({{300, each.used, now + 7500}});
    ASSERT_EQ(limits.harnesses.size(), 1u);
    const Meter& meter = limits.harnesses[0].meters.at(0);
    EXPECT_EQ(meter.percent, each.percent) << each.used;
    EXPECT_EQ(meter.level, each.level) << each.used;
  }
}

TEST(UsageLimits, BuildsMetersShortestFirstWithNamesAndSpokenText) {
  // Given longest first to show the sorting. The weekly window resets exactly at now, which
  // already counts as reset, so its percentage is empty and its level unknown.
  const auto limits = limitsOf({{10080, 12, now}, {300, 42, now + 7500}, {90, 5, now + 30}}, AgentKind::codex);
  ASSERT_EQ(limits.harnesses.size(), 1u);
  const auto& harness = limits.harnesses[0];
  EXPECT_EQ(harness.kind, AgentKind::codex);
  EXPECT_EQ(harness.observedAt, now - 60);
  const std::vector<Meter> expected = {
      {90, "90m", "90-minute", 5, Level::calm, "resets in 1m"},
      {300, "5h", "5-hour", 42, Level::calm, "resets in 2h 5m"},
      {10080, "Week", "Weekly", std::nullopt, Level::unknown, "reset since last report"},
  };
  EXPECT_EQ(harness.meters, expected);
  EXPECT_EQ(harness.meters[1].spokenText(), "5-hour limit 42 percent used, resets in 2h 5m");
  EXPECT_EQ(harness.meters[2].spokenText(), "Weekly limit reset since last report");
  EXPECT_DOUBLE_EQ(harness.meters[1].fraction(), 0.42);
  // Without a percentage the fraction is 0, not an empty value.
  EXPECT_EQ(harness.meters[2].fraction(), 0);
}

TEST(UsageLimits, KeepsOnlyRequestedReadableAgentsInDeclaredOrder) {
  SubscriptionUsageReader::Snapshot snapshot;
  snapshot.claude = SubscriptionUsage{{{300, 1, now + 100}}, std::nullopt, now};
  // Codex is requested first but comes out second, so the order of the request does not matter. It
  // has no reading and still gets an entry, without meters or time, which reported() leaves out;
  // pi gets no entry at all.
  const UsageLimits both(snapshot, {AgentKind::codex, AgentKind::pi, AgentKind::claudeCode}, now, utc, "en_US");
  ASSERT_EQ(both.harnesses.size(), 2u);
  EXPECT_EQ(both.harnesses[0].kind, AgentKind::claudeCode);
  EXPECT_EQ(both.harnesses[1].kind, AgentKind::codex);
  EXPECT_TRUE(both.harnesses[1].meters.empty());
  EXPECT_EQ(both.harnesses[1].observedAt, std::nullopt);
  ASSERT_EQ(both.reported().size(), 1u);
  EXPECT_EQ(both.reported()[0].kind, AgentKind::claudeCode);

  EXPECT_TRUE(UsageLimits(snapshot, {AgentKind::openCode}, now, utc, "en_US").harnesses.empty());
  const UsageLimits codexOnly({}, {AgentKind::codex}, now, utc, "en_US");
  ASSERT_EQ(codexOnly.harnesses.size(), 1u);
  EXPECT_TRUE(codexOnly.reported().empty());
}

TEST(UsageLimits, NamesAgentsActiveWithinADay) {
  auto session = [](AgentKind kind, Time lastActivity) {
    AgentSession result;
    result.kind = kind;
    result.lastActivityAt = lastActivity;
    return result;
  };
  // The day is open at its far end: activity exactly 86400 seconds ago is out, half a second later
  // is in. A time ahead of now counts as recent.
  const std::vector<AgentSession> sessions = {session(AgentKind::codex, now - 86400),
                                              session(AgentKind::claudeCode, now - 86399.5),
                                              session(AgentKind::pi, now + 500)};
  EXPECT_EQ(UsageLimits::kinds(sessions, now), (std::set<AgentKind>{AgentKind::claudeCode, AgentKind::pi}));
}

TEST(UsageLimits, WordsTheResetInMinutesAndHoursUpToADay) {
  struct Case {
    double ahead;
    std::string text;
  };
  // Time left is rounded up to whole minutes before it is split into hours: 0.001 seconds gives
  // 1m, and 3541 gives 60 minutes, worded as 1h. Zero minutes are left out, as with 10800. The
  // last case is one minute short of the switch to a weekday and clock time.
  const std::vector<Case> cases = {
      {0, "reset since last report"},  {-5, "reset since last report"}, {0.001, "resets in 1m"},
      {30, "resets in 1m"},            {420, "resets in 7m"},           {3540, "resets in 59m"},
      {3541, "resets in 1h"},          {7500, "resets in 2h 5m"},       {10800, "resets in 3h"},
      {1439 * 60, "resets in 23h 59m"}};
  for (const auto& each : cases) EXPECT_EQ(UsageLimits::resetText(now + each.ahead, now, utc, "en_US"), each.text) << each.ahead;
}

TEST(UsageLimits, FormatsFartherResetsInTheZoneAndLocale) {
  const auto paris = TimeZone::named("Europe/Paris");
  ASSERT_TRUE(paris);
  // A day ahead: Tuesday 2024-07-02 12:00 UTC, 14:00 in Paris (summer time).
  EXPECT_EQ(UsageLimits::resetText(now + 1440 * 60, now, utc, "en_US"), "resets Tue 12:00\u202fPM");
  EXPECT_EQ(UsageLimits::resetText(now + 1440 * 60, now, *paris, "en_US"), "resets Tue 2:00\u202fPM");
  // The extra 125 seconds lead to 14:02:05 and the text says 14:02: a clock time is not rounded up
  // as the countdown is.
  EXPECT_EQ(UsageLimits::resetText(now + 1440 * 60 + 125, now, *paris, "fr_FR"), "resets mar. 14:02");
  // A week ahead adds the day and month.
  EXPECT_EQ(UsageLimits::resetText(now + 10080 * 60, now, *paris, "en_US"), "resets Mon, Jul 8, 2:00\u202fPM");
  EXPECT_EQ(UsageLimits::resetText(now + 10080 * 60, now, *paris, "de_DE"), "resets Mo., 8. Juli, 14:00");
  // Offsets come from the system's zone database: Mexico City keeps UTC-6
  // all year since 2022.
  const auto mexico = TimeZone::named("America/Mexico_City");
  ASSERT_TRUE(mexico);
  // Noon UTC less six hours is 6:00; a zone database that still applied summer time would give
  // 7:00.
  EXPECT_EQ(UsageLimits::resetText(now + 1440 * 60, now, *mexico, "en_US"), "resets Tue 6:00\u202fAM");
}

TEST(UsageLimits, FallsBackToHoursWhenTheDateHasNoLocalFields) {
  EXPECT_EQ(UsageLimits::resetText(TimeBase::distantFuture * 1e6, now, utc, "en_US").substr(0, 10), "resets in ");
  // 1e15 seconds are about 277777777777.8 hours; the fallback gives whole hours and leaves the
  // minutes out.
  EXPECT_EQ(UsageLimits::resetText(now + 1e15, now, utc, "en_US"), "resets in 277777777777h");
  // An infinite reset time is capped at 1e15 hours, so no infinite value has to be turned into an
  // integer.
  EXPECT_EQ(UsageLimits::resetText(std::numeric_limits<double>::infinity(), now, utc, "en_US"),
            "resets in 1000000000000000h");
  // NaN compares false with everything, so it needs a defined outcome: it is worded like a reset
  // that has passed.
  EXPECT_EQ(UsageLimits::resetText(std::numeric_limits<double>::quiet_NaN(), now, utc, "en_US"),
            "reset since last report");
}

}  // namespace usageLimitsTests
}  // namespace
}  // namespace vessamire
