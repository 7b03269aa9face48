/*
 * Checks how a sub-agent's phase and the time since its last update decide whether it shows as
 * working or finished and whether it is still current, with the standard limits and with others
 * handed in. The last test covers the JSON form, including absent labels and unknown phases.
 */
#include <gtest/gtest.h>

#include "Foundation/JsonCoding.h"
#include "Sessions/SubAgent.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace subAgentTests {

constexpr Time T = 1000;

struct ThresholdCase {
  SubAgentPhase phase;
  Time now;
  SubAgentStatus status;
  bool current;
};

class SubAgentThresholds : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(SubAgentThresholds, StatusAndVisibilityFollowTheLastUpdate) {
  const auto& c = GetParam();
  // The start lies 50 before the update, so limits measured from the start by mistake would fail
  // the cases just below each boundary.
  const SubAgent agent{"a1", std::nullopt, c.phase, T - 50, T};
  EXPECT_EQ(agent.status(c.now), c.status) << c.now - T;
  EXPECT_EQ(agent.isCurrent(c.now), c.current) << c.now - T;
}

// A working agent counts as finished 600 after its update, a replied one after 60, a finished one
// at once. Each stays current for another 120, which gives 720, 180 and 120. The limits themselves
// already belong to the later state, hence the pairs such as 599.999 and 600.
INSTANTIATE_TEST_SUITE_P(Cases, SubAgentThresholds, ::testing::ValuesIn(std::vector<ThresholdCase>{
    ThresholdCase{SubAgentPhase::working, T + 599.999, SubAgentStatus::working, true},
    ThresholdCase{SubAgentPhase::working, T + 600, SubAgentStatus::finished, true},
    ThresholdCase{SubAgentPhase::working, T + 719.999, SubAgentStatus::finished, true},
    ThresholdCase{SubAgentPhase::working, T + 720, SubAgentStatus::finished, false},
    ThresholdCase{SubAgentPhase::replied, T + 59.999, SubAgentStatus::working, true},
    ThresholdCase{SubAgentPhase::replied, T + 60, SubAgentStatus::finished, true},
    ThresholdCase{SubAgentPhase::replied, T + 180, SubAgentStatus::finished, false},
    ThresholdCase{SubAgentPhase::finished, T, SubAgentStatus::finished, true},
    ThresholdCase{SubAgentPhase::finished, T + 119.999, SubAgentStatus::finished, true},
    ThresholdCase{SubAgentPhase::finished, T + 120, SubAgentStatus::finished, false},
    // An update stamped in the future still counts as working.
    ThresholdCase{SubAgentPhase::finished, T - 1, SubAgentStatus::working, true}}));

TEST(SubAgent, HonoursThresholdsHandedIn) {
  const SubAgent agent{"a1", std::nullopt, SubAgentPhase::working, 0, 0};
  // Working ends at 0 + 10 = 10, and visibility one later, at 11, which is already outside.
  const SubAgent::Thresholds quick{10, 5, 1};
  EXPECT_EQ(agent.finishedAt(quick), 10);
  EXPECT_EQ(agent.status(9.5, quick), SubAgentStatus::working);
  EXPECT_FALSE(agent.isCurrent(11, quick));
  EXPECT_EQ(SubAgent::Thresholds::standard, (SubAgent::Thresholds{600, 60, 120}));
}

TEST(SubAgentJSON, LeavesOutAnAbsentLabelAndRefusesUnknownPhases) {
  const SubAgent agent{"a1", std::nullopt, SubAgentPhase::replied, 1.5, 2};
  EXPECT_EQ(json::write(json::encode(agent)), R"({"id":"a1","lastActivityAt":2,"phase":"replied","startedAt":1.5})");
  EXPECT_EQ(*json::decode<SubAgent>(json::encode(agent)), agent);
  // An unknown phase fails the decode; it is not mapped to a known one.
  EXPECT_FALSE(json::decode<SubAgentUpdate>(*json::parse(R"({"id":"a1","phase":"done"})")).hasValue());
  EXPECT_EQ(json::decode<SubAgentUpdate>(*json::parse(R"({"id":"a1","label":null,"phase":"finished"})"))->label, std::nullopt);
}

}  // namespace subAgentTests
}  // namespace
}  // namespace vessamire
