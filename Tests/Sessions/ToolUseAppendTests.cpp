// The appending form of a tool use's activities: the same activities as the
// returning form, written behind what the vector already holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Sessions/MilestoneDetector.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace toolUseAppendTests {

TEST(ToolUseAppend, WritesTheToolUseAndItsMilestonesBehindTheHeldActivities) {
  const AgentActivity earlier{"s:0", "s", 1, events::PromptSubmitted{"go"}};
  struct Case {
    ToolInvocation invocation;
    std::optional<std::string> summary;
    std::vector<AgentActivity> added;
  };
  const Case cases[] = {
      {{AgentKind::claudeCode, "Read", "/w/a.txt"},
       std::nullopt,
       {{"s:t", "s", 5, events::ToolUsed{"Read", "/w/a.txt"}}}},
      {{AgentKind::claudeCode, "Bash", "gh stack submit"},
       std::string("Submit"),
       {{"s:t", "s", 5, events::ToolUsed{"Bash", "Submit"}},
        {"s:t#codePushed", "s", 5, events::CodePushed{}},
        {"s:t#pullRequestOpened", "s", 5, events::PullRequestOpened{}}}},
  };
  for (const auto& c : cases) {
    std::vector<AgentActivity> out{earlier};
    activitiesForToolUse(c.invocation, "s:t", "s", 5, c.summary, ToolCatalog::standard(), out);
    std::vector<AgentActivity> expected{earlier};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(out, expected) << c.invocation.toolName;
    // The returning form gives the same activities.
    EXPECT_EQ(activitiesForToolUse(c.invocation, "s:t", "s", 5, c.summary, ToolCatalog::standard()), c.added)
        << c.invocation.toolName;
  }
}

}  // namespace toolUseAppendTests
}  // namespace
}  // namespace vessamire
