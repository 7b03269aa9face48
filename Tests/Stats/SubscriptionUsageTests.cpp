/*
 * Checks how usage readings are parsed from JSON, how a window is named and expires, and how the
 * last reading is found in a rollout file. Claude data has no timestamp, so the caller hands in
 * the observation time, while a Codex line must bring its own. Both parsers drop a bad window and
 * keep the good ones, and give no reading when none is left. The file search runs the Codex parser
 * over lines in the end of the file only, which the last two tests probe with temporary files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Stats/SubscriptionUsage.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace subscriptionUsageTests {

using testing::TemporaryDirectory;
using Window = SubscriptionUsage::Window;

// Handed to the Claude parser and expected back unchanged; none of the JSON contains it.
constexpr Time observed = 800000000;

// The timestamp is inserted as raw JSON, quotes included, so that a case can also pass a bare
// number.
std::string codexLine(const std::string& rateLimits, const std::string& timestamp = "\"2025-03-01T12:00:00.500Z\"") {
  return R"({"timestamp":)" + timestamp + R"(,"type":"event_msg","payload":{"type":"token_count","rate_limits":)" +
         rateLimits + "}}";
}

const std::string twoCodexWindows =
    R"({"primary":{"used_percent":12.5,"window_minutes":300,"resets_at":1740800000},)"
    R"("secondary":{"used_percent":40,"window_minutes":10080,"resets_at":1741000000},"plan_type":"pro"})";

TEST(SubscriptionUsage, ReadsClaudeWindowsInOrderAndLeavesOutTheUnusableOne) {
  struct Case {
    std::string data;
    std::vector<Window> windows;  // empty: no reading
  };
  // The window length comes from the key: five_hour gives 300 minutes, seven_day 10080.
  // Percentages from 0 to 100 are accepted with both ends included, so 100.5 and -0.1 drop the
  // window. The reset time must be a number above zero; a fraction is kept. Strings and booleans
  // are not converted to numbers, 1e400 is too large for a double, and an array at the top level
  // is refused even with a good window inside.
  const std::vector<Case> cases = {
      {R"({"five_hour":{"used_percentage":12.5,"resets_at":1740800000},"seven_day":{"used_percentage":40,"resets_at":1741000000}})",
       {{300, 12.5, TimeBase::fromUnixSeconds(1740800000)}, {10080, 40, TimeBase::fromUnixSeconds(1741000000)}}},
      {R"({"seven_day":{"used_percentage":40,"resets_at":1741000000},"five_hour":{"used_percentage":100.5,"resets_at":1740800000}})",
       {{10080, 40, TimeBase::fromUnixSeconds(1741000000)}}},
      {R"({"five_hour":{"used_percentage":42,"resets_at":1740800000.25}})",
       {{300, 42, TimeBase::fromUnixSeconds(1740800000.25)}}},
      {R"({"five_hour":{"used_percentage":0,"resets_at":1}})", {{300, 0, TimeBase::fromUnixSeconds(1)}}},
      {R"({"five_hour":{"used_percentage":100,"resets_at":2}})", {{300, 100, TimeBase::fromUnixSeconds(2)}}},
      {R"({"five_hour":{"used_percentage":12},"seven_day":{"used_percentage":40}})", {}},
      {R"({"five_hour":{"used_percentage":12,"resets_at":0},"seven_day":{"used_percentage":40,"resets_at":-5}})", {}},
      {R"({"five_hour":{"used_percentage":-0.1,"resets_at":5}})", {}},
      {R"({"five_hour":{"used_percentage":"12","resets_at":5}})", {}},
      {R"({"five_hour":{"used_percentage":true,"resets_at":5}})", {}},
      {R"({"five_hour":{"used_percentage":12,"resets_at":"5"}})", {}},
      {R"({"five_hour":[12,5]})", {}},
      {R"({"five_hour":{"used_percentage":12,"resets_at":1e400}})", {}},
      {R"([{"five_hour":{"used_percentage":12,"resets_at":5}}])", {}},
      {"not json", {}},
      {"", {}},
  };
  for (const auto& each : cases) {
    const auto usage = SubscriptionUsage::claude(each.data, observed);
    // An empty list expects no reading at all, not a reading with zero windows.
    if (each.windows.empty()) {
      EXPECT_FALSE(usage) << each.data;
      continue;
    }
    // Must be an ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(usage) << each.data;
    EXPECT_EQ(usage->windows, each.windows) << each.data;
    EXPECT_EQ(usage->plan, std::nullopt);
    EXPECT_EQ(usage->observedAt, observed);
  }
}

TEST(SubscriptionUsage, ReadsCodexTokenCountEvents) {
  const auto usage = SubscriptionUsage::codex(codexLine(twoCodexWindows));
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage->windows, (std::vector<Window>{{300, 12.5, TimeBase::fromUnixSeconds(1740800000)},
                                                 {10080, 40, TimeBase::fromUnixSeconds(1741000000)}}));
  EXPECT_EQ(usage->plan, "pro");
  // Noon on 1 March 2025 UTC is 1740830400; the .500 in the stamp survives as half a second.
  EXPECT_EQ(usage->observedAt, TimeBase::fromUnixSeconds(1740830400.5));
}

TEST(SubscriptionUsage, RefusesOtherCodexLinesAndLeavesOutBadWindows) {
  const std::string valid = R"({"used_percent":40,"window_minutes":10080,"resets_at":1741000000})";
  // Most lines hold one fault. First come a wrong outer type and a wrong payload type, then a
  // timestamp that is unreadable, numeric or absent, then null limits. The next five spoil the
  // only window: its length must be a whole number above zero, so 0, 300.5, true and -300 all
  // fail, as does a percentage of -1.
  const std::vector<std::string> none = {
      R"({"timestamp":"2025-03-01T12:00:00Z","type":"response_item","payload":{"type":"token_count","rate_limits":{"primary":)" + valid + "}}}",
      R"({"timestamp":"2025-03-01T12:00:00Z","type":"event_msg","payload":{"type":"agent_message","rate_limits":{"primary":)" + valid + "}}}",
      codexLine(R"({"primary":)" + valid + "}", "\"yesterday\""),
      codexLine(R"({"primary":)" + valid + "}", "1740830400"),
      R"({"type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":)" + valid + "}}}",
      codexLine("null"),
      codexLine(R"({"primary":{"used_percent":40,"window_minutes":0,"resets_at":1741000000}})"),
      codexLine(R"({"primary":{"used_percent":-1,"window_minutes":300,"resets_at":1741000000}})"),
      codexLine(R"({"primary":{"used_percent":40,"window_minutes":300.5,"resets_at":1741000000}})"),
      codexLine(R"({"primary":{"used_percent":40,"window_minutes":true,"resets_at":1741000000}})"),
      codexLine(R"({"primary":{"used_percent":40,"window_minutes":-300,"resets_at":1741000000}})"),
      "",
      "{",
  };
  for (const auto& line : none) EXPECT_FALSE(SubscriptionUsage::codex(line)) << line;

  // The zero-length primary window is dropped without taking the secondary one along, and a plan
  // that is not a string becomes nullopt instead of voiding the line.
  const auto one = SubscriptionUsage::codex(
      codexLine(R"({"primary":{"used_percent":40,"window_minutes":0,"resets_at":1741000000},"secondary":)" + valid +
                R"(,"plan_type":7})"));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->windows, (std::vector<Window>{{10080, 40, TimeBase::fromUnixSeconds(1741000000)}}));
  EXPECT_EQ(one->plan, std::nullopt);
}

TEST(SubscriptionUsage, NamesWindowsAndForgetsPercentOnceReset) {
  struct Case {
    long long minutes;
    std::string name;
    std::string shortName;
  };
  // Only 300 and 10080 are shown here with special long names; the others spell out their minutes,
  // even 120. The short name turns to hours when the minutes divide by 60: 120 gives 2h and 1440
  // gives 24h, while 90 stays 90m.
  const std::vector<Case> cases = {{300, "5-hour", "5h"},       {10080, "Weekly", "Week"}, {45, "45-minute", "45m"},
                                   {120, "120-minute", "2h"},   {90, "90-minute", "90m"},  {1440, "1440-minute", "24h"}};
  for (const auto& each : cases) {
    const Window window{each.minutes, 10, 100};
    EXPECT_EQ(window.name(), each.name);
    EXPECT_EQ(window.shortName(), each.shortName);
  }
  const Window window{300, 42, 100};
  // The reset instant itself already counts as reset: with a reset at 100, the 42 percent holds at
  // 99.5 and is gone at 100.
  EXPECT_EQ(window.usedPercentAt(99.5), 42);
  EXPECT_EQ(window.usedPercentAt(100), std::nullopt);
  EXPECT_EQ(window.usedPercentAt(101), std::nullopt);
}

TEST(SubscriptionUsage, TakesTheLastUsableLineOfARollout) {
  TemporaryDirectory dir;
  const std::string older = codexLine(R"({"primary":{"used_percent":10,"window_minutes":300,"resets_at":1740800000}})",
                                      "\"2025-03-01T11:00:00Z\"");
  const std::string newer = codexLine(R"({"primary":{"used_percent":20,"window_minutes":300,"resets_at":1740800000}})",
                                      "\"2025-03-01T12:00:00Z\"");
  // The last line has no final line feed; a later unusable line is passed over.
  const std::string path = dir.write("rollout-a.jsonl", older + "\n" + newer + "\n\n{\"type\":\"turn_context\"}\n\xff\xfe");
  // Four pieces follow the newer event: an empty line, a line of another type, and two bytes that
  // are not valid UTF-8. None of them may end the search.
  const auto usage = SubscriptionUsage::lastCodexUsage(path);
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage->windows.at(0).usedPercent, 20);

  // Here the usable event is itself the unterminated last line, and it still counts.
  const std::string unterminated = dir.write("rollout-b.jsonl", older + "\n" + newer);
  ASSERT_TRUE(SubscriptionUsage::lastCodexUsage(unterminated));
  EXPECT_EQ(SubscriptionUsage::lastCodexUsage(unterminated)->windows.at(0).usedPercent, 20);

  // A missing file, a directory and an empty file all give no reading instead of an error.
  EXPECT_FALSE(SubscriptionUsage::lastCodexUsage(dir / "missing.jsonl"));
  EXPECT_FALSE(SubscriptionUsage::lastCodexUsage(dir.path()));
  EXPECT_FALSE(SubscriptionUsage::lastCodexUsage(dir.write("rollout-empty.jsonl", "")));
}

TEST(SubscriptionUsage, LooksOnlyAtTheFinalMebibyte) {
  TemporaryDirectory dir;
  const std::string event = codexLine(R"({"primary":{"used_percent":10,"window_minutes":300,"resets_at":1740800000}})");
  // Each filler line is well-formed JSON of a type the parser refuses, so it takes up room without
  // ever being a reading.
  const std::string filler = "{\"type\":\"response_item\",\"payload\":\"" + std::string(1000, 'x') + "\"}\n";
  std::string early = event + "\n";
  while (early.size() < 2 * 1024 * 1024) early += filler;
  while (early.size() < 3 * 1024 * 1024) early += filler;
  // The event opens a file of at least 3 MiB, so it ends well before the final mebibyte begins.
  EXPECT_FALSE(SubscriptionUsage::lastCodexUsage(dir.write("rollout-early.jsonl", early)));

  // The same event just inside the final mebibyte is found, and one cut in
  // half by the window's start is not mistaken for a line.
  std::string tail = "\n" + event + "\n";
  while (tail.size() + filler.size() < 1024 * 1024 - 100) tail += filler;
  // The loop keeps the tail under 1048476 bytes, so the event near its front falls inside the last
  // 1048576. The window then begins among the spaces, and the line feed that opens the tail
  // separates them from the event.
  const std::string late = std::string(2 * 1024 * 1024, ' ') + tail;
  EXPECT_TRUE(SubscriptionUsage::lastCodexUsage(dir.write("rollout-late.jsonl", late)));

  // With a limit of half the event's length, reading starts in the middle of the only line, and
  // what remains must not parse.
  const SubscriptionUsage::Limits small{static_cast<std::size_t>(event.size() / 2)};
  EXPECT_FALSE(SubscriptionUsage::lastCodexUsage(dir.write("rollout-cut.jsonl", event + "\n"), small));
}

}  // namespace subscriptionUsageTests
}  // namespace
}  // namespace vessamire
