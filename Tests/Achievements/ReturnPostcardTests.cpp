/*
 * Pins when a postcard about the user's absence is made, how its contents are worded and how the
 * tally travels as JSON. An AwayTally, built whole or filled through add, goes into
 * ReturnPostcard::make, which gives either nothing or a card that keeps the last visit and the
 * tally. The card's items and summary then turn counts and names into text. The clock is a fixed
 * number handed in, so the tests share no changing state and run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Achievements/ReturnPostcard.h"
#include "Foundation/JsonCoding.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace returnPostcardTests {

const Time now = 750000000;

AwayTally tally(MilestoneCounts counts, std::vector<std::string> pieces, std::vector<std::string> badges) {
  return {counts, std::move(pieces), std::move(badges)};
}

TEST(ReturnPostcard, IsDueAfterHalfAnHourWithSomethingToTell) {
  const AwayTally oneBadge = tally({}, {}, {"Night Owl"});
  struct Case {
    const char* name;
    AwayTally tally;
    std::optional<Time> lastVisit;
    bool due;
  };
  // The half-hour limit is inclusive: 1799 seconds give no card, 1800 give one. NaN must give
  // none, and a check written as "too short, so return" would let it through, because every
  // ordering comparison with NaN is false.
  const Case cases[] = {
      {"no last visit", oneBadge, std::nullopt, false},
      {"1799 seconds away", oneBadge, now - 1799, false},
      {"1800 seconds away", oneBadge, now - 1800, true},
      {"two days away", oneBadge, now - 2 * 86400, true},
      {"last visit in the future", oneBadge, now + 3600, false},
      {"empty tally, long away", AwayTally{}, now - 365 * 86400.0, false},
      {"last visit not a number", oneBadge, std::numeric_limits<double>::quiet_NaN(), false},
      {"last visit in the infinite past", oneBadge, -std::numeric_limits<double>::infinity(), true},
  };
  for (const Case& c : cases) {
    const auto card = ReturnPostcard::make(c.tally, c.lastVisit, now);
    EXPECT_EQ(card.has_value(), c.due) << c.name;
    if (card) {
      EXPECT_EQ(card->tally, c.tally) << c.name;
    }
  }
  // The card must hold the last visit, not the time it was made.
  EXPECT_EQ(ReturnPostcard::make(oneBadge, now - 1800, now), (ReturnPostcard{now - 1800, oneBadge}));
}

TEST(ReturnPostcard, WordsEachLine) {
  struct Case {
    AwayTally tally;
    std::vector<std::string> items;
  };
  // Zero counts are left out. Two pieces are both named, but three become the first and a number,
  // so Desk, Lamp and Rug read "Desk and 2 more"; badges turn into a bare count from two on.
  const Case cases[] = {
      {tally({1, 0, 3}, {"Lamp"}, {"Night Owl", "First Push"}),
       {"1 push", "3 research sessions", "Lamp unlocked", "2 achievements earned"}},
      {tally({}, {}, {"Night Owl"}), {"Night Owl earned"}},
      {tally({}, {"Desk", "Lamp", "Rug"}, {}), {"Desk and 2 more unlocked"}},
      {tally({}, {"Desk", "Lamp"}, {}), {"Desk and Lamp unlocked"}},
      {tally({1000, 1, 1}, {}, {}), {"1000 pushes", "1 pull request", "1 research session"}},
      {tally({0, 2, 0}, {}, {}), {"2 pull requests"}},
      {AwayTally{}, {}},
  };
  // Cards are built directly here because make refuses an empty tally, whose wording is tested
  // too.
  for (const Case& c : cases) EXPECT_EQ((ReturnPostcard{0, c.tally}.items()), c.items);
  EXPECT_EQ((ReturnPostcard{0, tally({1, 0, 3}, {"Lamp"}, {"Night Owl", "First Push"})}.summary()),
            "1 push · 3 research sessions · Lamp unlocked · 2 achievements earned");
  EXPECT_EQ((ReturnPostcard{0, AwayTally{}}.summary()), "");
}

TEST(AwayTally, AddsMilestonesOneAtATime) {
  AwayTally away;
  EXPECT_TRUE(away.isEmpty());
  away.add(Milestone::codePushed);
  away.add(Milestone::codePushed);
  EXPECT_EQ(away.counts, MilestoneCounts(2, 0, 0));
  EXPECT_FALSE(away.isEmpty());
  EXPECT_FALSE(tally({}, {"Lamp"}, {}).isEmpty());
}

TEST(AwayTallyJson, RoundTripsAndRequiresEveryKey) {
  const AwayTally written = tally({2, 0, 1}, {"Lamp", "Rug"}, {"Night Owl"});
  const Json encoded = json::encode(written);
  // The exact text fixes the key order and shows that a zero count is still written.
  EXPECT_EQ(json::write(encoded),
            R"({"badges":["Night Owl"],"counts":{"codePushed":2,"pullRequestOpened":0,"researchPerformed":1},)"
            R"("pieces":["Lamp","Rug"]})");
  EXPECT_EQ(json::decode<AwayTally>(encoded).value(), written);
  for (const char* key : {"counts", "pieces", "badges"}) {
    // A fresh copy each time, so exactly one key is absent per attempt.
    Json missing = encoded;
    missing.erase(key);
    EXPECT_FALSE(json::decode<AwayTally>(missing)) << key;
  }
  Json wrong = encoded;
  wrong["badges"] = "Night Owl";
  EXPECT_FALSE(json::decode<AwayTally>(wrong));
}

}  // namespace returnPostcardTests
}  // namespace
}  // namespace vessamire
