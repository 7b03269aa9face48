/*
 * Checks the arithmetic, wording and JSON form of per-milestone counts, then how a state derives
 * such counts from its stats. Counts at or below zero are treated as absent throughout, which is
 * what lets differently built values compare equal to zero. Sums stop at the largest 64-bit value
 * instead of wrapping.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Foundation/JsonCoding.h"
#include "Unlocks/MilestoneCounts.h"
#include "Unlocks/VessamireState.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace milestoneCountsTests {

constexpr int64_t maxCount = std::numeric_limits<int64_t>::max();

TEST(MilestoneCounts, HoldsOnlyCountsAboveZero) {
  MilestoneCounts counts;
  EXPECT_TRUE(counts.isZero());
  EXPECT_EQ(counts, MilestoneCounts::zero);
  counts.set(Milestone::codePushed, 3);
  counts.set(Milestone::researchPerformed, 1);
  EXPECT_EQ(counts[Milestone::codePushed], 3);
  EXPECT_EQ(counts[Milestone::pullRequestOpened], 0);
  EXPECT_EQ(counts.total(), 4);
  EXPECT_FALSE(counts.isZero());
  EXPECT_EQ(counts.counts(), (std::map<Milestone, int64_t>{{Milestone::codePushed, 3}, {Milestone::researchPerformed, 1}}));
  // Setting zero or a negative count clears the entry made above, so nothing of the earlier 3 and
  // 1 remains.
  counts.set(Milestone::codePushed, 0);
  counts.set(Milestone::researchPerformed, -4);
  EXPECT_TRUE(counts.isZero());
  EXPECT_EQ(MilestoneCounts({{Milestone::codePushed, 0}, {Milestone::pullRequestOpened, -2}}), MilestoneCounts::zero);
  // The three-number constructor takes pushes, pull requests and research in that order, and drops
  // the -1 just as the map form drops its negatives.
  EXPECT_EQ(MilestoneCounts({{Milestone::pullRequestOpened, 2}}), MilestoneCounts(0, 2, -1));
}

TEST(MilestoneCounts, CoversShortfallAndAdding) {
  EXPECT_EQ(MilestoneCounts(5, 0, 0).shortfall(MilestoneCounts(3, 0, 0)), MilestoneCounts::zero);
  // The receiver is what has been reached and the argument what is needed. Per milestone: 3 - 1
  // gives 2, 2 - 4 is raised to 0, and 1 - 0 gives 1.
  EXPECT_EQ(MilestoneCounts(1, 4, 0).shortfall(MilestoneCounts(3, 2, 1)), MilestoneCounts(2, 0, 1));
  EXPECT_TRUE(MilestoneCounts(1, 1, 1).covers(MilestoneCounts::zero));
  EXPECT_TRUE(MilestoneCounts::zero.covers(MilestoneCounts::zero));
  // A surplus in one milestone can't make up for another: five pushes don't cover one research
  // session.
  EXPECT_FALSE(MilestoneCounts(5, 0, 0).covers(MilestoneCounts(0, 0, 1)));
  EXPECT_TRUE(MilestoneCounts(5, 2, 1).covers(MilestoneCounts(5, 2, 1)));
  EXPECT_EQ(MilestoneCounts(1, 0, 2).adding(MilestoneCounts(0, 3, 1)), MilestoneCounts(1, 3, 3));
}

// Counts read from a file may hold any 64-bit value.
TEST(MilestoneCounts, SumsSaturate) {
  // Two counts already at the limit make the total, the added count and adding the value to itself
  // each overflow unless they saturate.
  MilestoneCounts counts(maxCount, maxCount, 1);
  counts.addOne(Milestone::codePushed);
  EXPECT_EQ(counts[Milestone::codePushed], maxCount);
  EXPECT_EQ(counts.total(), maxCount);
  EXPECT_EQ(counts.adding(counts)[Milestone::pullRequestOpened], maxCount);
  EXPECT_EQ(MilestoneCounts::zero.shortfall(counts)[Milestone::codePushed], maxCount);
  EXPECT_EQ(counts.shortfall(MilestoneCounts::zero), MilestoneCounts::zero);
}

TEST(MilestoneCounts, RemainingDescription) {
  struct Case {
    MilestoneCounts counts;
    const char* text;
  };
  // The word "more" appears in the first part alone, whichever milestone that is. Zero counts are
  // skipped, each noun follows its own number, and nothing remaining gives an empty text.
  for (const Case& c : {
           Case{MilestoneCounts(3, 0, 1), "3 more pushes, 1 research session"},
           Case{MilestoneCounts(1, 1, 2), "1 more push, 1 pull request, 2 research sessions"},
           Case{MilestoneCounts(0, 2, 0), "2 more pull requests"},
           Case{MilestoneCounts(0, 0, 1), "1 more research session"},
           Case{MilestoneCounts::zero, ""},
       }) {
    EXPECT_EQ(c.counts.remainingDescription(), c.text);
  }
}

TEST(MilestoneCounts, JsonPicksTheThreeKeysAndKeepsPositiveCounts) {
  const auto read = json::decode<MilestoneCounts>(
      *json::parse(R"({"codePushed": 2, "pullRequestOpened": -1, "researchPerformed": 0, "other": 9})"));
  ASSERT_TRUE(read.hasValue());
  EXPECT_EQ(*read, MilestoneCounts(2, 0, 0));
  // Encoding writes zeros for the absent milestones too, so the three keys are present even for an
  // empty value.
  EXPECT_EQ(json::write(json::encode(*read)), R"({"codePushed":2,"pullRequestOpened":0,"researchPerformed":0})");
  EXPECT_EQ(json::write(json::encode(MilestoneCounts::zero)),
            R"({"codePushed":0,"pullRequestOpened":0,"researchPerformed":0})");
  // Keys left out read as zero, and the largest 64-bit count is accepted as it is.
  const auto partial = json::decode<MilestoneCounts>(*json::parse(R"({"researchPerformed": 9223372036854775807})"));
  ASSERT_TRUE(partial.hasValue());
  EXPECT_EQ(*partial, MilestoneCounts(0, 0, maxCount));
  EXPECT_EQ(json::decode<MilestoneCounts>(*json::parse(R"({"codePushed": -9223372036854775808})")).value(),
            MilestoneCounts::zero);
  // A negative count is tolerated, but wrongly typed ones are refused, as is 9223372036854775808,
  // one above the largest 64-bit value.
  for (const char* text : {R"([])", R"({"codePushed": 1.5})", R"({"codePushed": true})", R"({"other": "x"})",
                           R"({"codePushed": 9223372036854775808})"}) {
    EXPECT_FALSE(json::decode<MilestoneCounts>(*json::parse(text)).hasValue()) << text;
  }
}

TEST(VessamireState, ProgressComesFromTheCounters) {
  VessamireState state;
  EXPECT_TRUE(state.progress().isZero());
  EXPECT_FALSE(state.ledger.has_value());
  // The stats are changed directly and progress() is asked again, so the result has to follow the
  // current counters.
  state.stats.pushes = 4;
  state.stats.researchRuns = 2;
  EXPECT_EQ(state.progress(), MilestoneCounts(4, 0, 2));
  // Looking in the map tells an absent milestone from a stored zero, which operator[] on the
  // counts would not.
  EXPECT_EQ(state.progress().counts().count(Milestone::pullRequestOpened), 0u);
}

}  // namespace milestoneCountsTests
}  // namespace
}  // namespace vessamire
