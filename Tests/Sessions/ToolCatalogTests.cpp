/*
 * Checks how a tool name, together with the agent that used it, becomes a ToolCategory, and how an
 * agent's event becomes an ActivityKind. Two tables of cases run through parameterised tests
 * against the shared standard catalogue, while other tests derive a catalogue with registering or
 * start from an empty one. activityKind::of takes the catalogue as an argument, so a test can
 * change the answer without changing shared state. For a tool use the catalogue is asked first and
 * a separate edit table second; other events are classified by their own type.
 */
#include <gtest/gtest.h>

#include "Sessions/ToolCatalog.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace toolCatalogTests {

// One lookup and its answer. The name is matched as a whole and with its case, so the table holds
// near misses beside the real names.
struct CategoryCase {
  AgentKind agent;
  const char* tool;
  ToolCategory expected;
};

class StandardCatalogCategory : public ::testing::TestWithParam<CategoryCase> {};

// Each row runs as a test of its own, so one wrong name does not hide the rest. The generated test
// name ends in an index only, which is why the agent and tool are printed on failure.
TEST_P(StandardCatalogCategory, LooksNamesUpExactlyPerAgent) {
  const auto& c = GetParam();
  EXPECT_EQ(ToolCatalog::standard().category(c.tool, c.agent), c.expected)
      << rawValue(c.agent) << " " << c.tool;
}

// Fourteen rows find an entry: three for claudeCode, two for codex, four each for openCode and
// cursor, one for pi. The other seven must fall back to other: a different case, a prefix before a
// known name, a name known only to another agent, or an agent without entries. "Bash" is a shell
// command for claudeCode and cursor but not for codex, pi or warp.
INSTANTIATE_TEST_SUITE_P(Table, StandardCatalogCategory, ::testing::ValuesIn(std::vector<CategoryCase>{
    CategoryCase{AgentKind::claudeCode, "Bash", ToolCategory::shellCommand},
    CategoryCase{AgentKind::claudeCode, "WebSearch", ToolCategory::webResearch},
    CategoryCase{AgentKind::claudeCode, "WebFetch", ToolCategory::webResearch},
    CategoryCase{AgentKind::claudeCode, "bash", ToolCategory::other},
    CategoryCase{AgentKind::claudeCode, "BASH", ToolCategory::other},
    CategoryCase{AgentKind::claudeCode, "mcp__shell__Bash", ToolCategory::other},
    CategoryCase{AgentKind::codex, "CommandExecution", ToolCategory::shellCommand},
    CategoryCase{AgentKind::codex, "web.search", ToolCategory::webResearch},
    CategoryCase{AgentKind::codex, "Bash", ToolCategory::other},
    CategoryCase{AgentKind::openCode, "bash", ToolCategory::shellCommand},
    CategoryCase{AgentKind::openCode, "webfetch", ToolCategory::webResearch},
    CategoryCase{AgentKind::openCode, "websearch", ToolCategory::webResearch},
    CategoryCase{AgentKind::openCode, "codesearch", ToolCategory::webResearch},
    CategoryCase{AgentKind::cursor, "Shell", ToolCategory::shellCommand},
    CategoryCase{AgentKind::cursor, "Bash", ToolCategory::shellCommand},
    CategoryCase{AgentKind::cursor, "WebSearch", ToolCategory::webResearch},
    CategoryCase{AgentKind::cursor, "WebFetch", ToolCategory::webResearch},
    CategoryCase{AgentKind::pi, "bash", ToolCategory::shellCommand},
    CategoryCase{AgentKind::pi, "Bash", ToolCategory::other},
    CategoryCase{AgentKind::grokBot, "bash", ToolCategory::other},
    CategoryCase{AgentKind::warp, "Bash", ToolCategory::other}}));

// Guards the size of the table, which the rows above cannot do: they would still pass if a further
// name were added. The sum over the agents is 3 + 2 + 4 + 4 + 1 = 14, so a new standard name needs
// a new row above and a new total here.
TEST(ToolCatalog, StandardHoldsFourteenNamesForFiveAgents) {
  const auto& categories = ToolCatalog::standard().categories();
  size_t names = 0;
  for (const auto& [agent, tools] : categories) names += tools.size();
  EXPECT_EQ(names, 14u);
  EXPECT_EQ(categories.size(), 5u);
  // Agents without tools have no key at all, rather than a key with an empty map.
  EXPECT_FALSE(categories.contains(AgentKind::grokBot));
  EXPECT_FALSE(categories.contains(AgentKind::warp));
}

// The standard catalogue is shared by reference, so registering must work on a copy. If it changed
// the receiver, the result of later tests would depend on the order in which they run.
TEST(ToolCatalog, RegisteringReturnsANewCatalogueAndLeavesTheReceiver) {
  const ToolCatalog& standard = ToolCatalog::standard();
  const ToolCatalog changed = standard.registering({"Bash"}, ToolCategory::other, AgentKind::claudeCode);
  EXPECT_EQ(changed.category("Bash", AgentKind::claudeCode), ToolCategory::other);
  EXPECT_EQ(standard.category("Bash", AgentKind::claudeCode), ToolCategory::shellCommand);
  // With "Bash" filed as other, the catalogue gives no kind and the edit table does not know the
  // name either, so nothing is left to report.
  EXPECT_EQ(activityKind::of(events::ToolUsed{"Bash", "ls"}, AgentKind::claudeCode, changed), std::nullopt);
  // Registering replaces the entry for the given name only; the agent's other names keep their
  // category.
  EXPECT_EQ(changed.category("WebSearch", AgentKind::claudeCode), ToolCategory::webResearch);
}

// The category comes from the argument, not from the name: "search_web" becomes a shell command
// here. The repeated "run_terminal" lands on the same entry, so three names given make two
// entries.
TEST(ToolCatalog, RegisteringAddsAnEntryForAnAgentWithoutOne) {
  const ToolCatalog changed = ToolCatalog::standard().registering(
      {"run_terminal", "search_web", "run_terminal"}, ToolCategory::shellCommand, AgentKind::warp);
  EXPECT_EQ(changed.category("run_terminal", AgentKind::warp), ToolCategory::shellCommand);
  EXPECT_EQ(changed.category("search_web", AgentKind::warp), ToolCategory::shellCommand);
  EXPECT_EQ(changed.categories().at(AgentKind::warp).size(), 2u);
  EXPECT_NE(changed, ToolCatalog::standard());
}

// An empty list must not create a key for warp. An empty entry would make two catalogues with the
// same answers compare unequal.
TEST(ToolCatalog, RegisteringNothingAddsNoEmptyEntry) {
  const ToolCatalog same = ToolCatalog::standard().registering({}, ToolCategory::webResearch, AgentKind::warp);
  EXPECT_EQ(same, ToolCatalog::standard());
  EXPECT_FALSE(same.categories().contains(AgentKind::warp));
}

// A default-constructed catalogue has no entries, and a lookup in it answers other instead of
// failing.
TEST(ToolCatalog, EmptyCatalogueFilesEverythingAsOther) {
  const ToolCatalog empty;
  EXPECT_EQ(empty.category("Bash", AgentKind::claudeCode), ToolCategory::other);
  EXPECT_EQ(activityKind::of(events::ToolUsed{"Bash", ""}, AgentKind::claudeCode, empty), std::nullopt);
  // The edit table does not depend on the catalogue.
  EXPECT_EQ(activityKind::of(events::ToolUsed{"Edit", ""}, AgentKind::claudeCode, empty), ActivityKind::edit);
}

// Raw values are read back with their case: "Other" is not "other" and yields nothing, not a
// default category.
TEST(ToolCategory, RawValuesAreCaseNames) {
  EXPECT_EQ(rawValue(ToolCategory::webResearch), "webResearch");
  EXPECT_EQ(enumFromRaw<ToolCategory>("shellCommand"), ToolCategory::shellCommand);
  EXPECT_EQ(enumFromRaw<ToolCategory>("Other"), std::nullopt);
}

// One event with the kind it should have. An empty expected value means the event counts as no
// activity kind; the label identifies the row on failure.
struct KindCase {
  const char* label;
  AgentKind agent;
  AgentEvent event;
  std::optional<ActivityKind> expected;
};

class ActivityKindOf : public ::testing::TestWithParam<KindCase> {};

// Always uses the standard catalogue; the separate test further down covers a name that both the
// catalogue and the edit table know.
TEST_P(ActivityKindOf, ClassifiesByCatalogueThenEditTable) {
  const auto& c = GetParam();
  EXPECT_EQ(activityKind::of(c.event, c.agent, ToolCatalog::standard()), c.expected) << c.label;
}

// The smallest update a SubAgentUpdated event can be built from here; its contents do not matter,
// since the event has no kind.
SubAgentUpdate someUpdate() { return SubAgentUpdate{"a1", std::nullopt, SubAgentPhase::working}; }

// The edit names are looked up per agent and with their case too: claudeCode knows "Edit" but not
// "edit", and warp knows neither. In "claude Read" the second field is "Edit" and in
// "promptSubmitted" the text is "Bash"; both give nothing, because only a tool's name is looked
// up. "codePushed" has a kind even for warp, which has no tools in the catalogue.
INSTANTIATE_TEST_SUITE_P(Table, ActivityKindOf, ::testing::ValuesIn(std::vector<KindCase>{
    KindCase{"claude Bash", AgentKind::claudeCode, events::ToolUsed{"Bash", "ls"}, ActivityKind::shellCommand},
    KindCase{"claude bash", AgentKind::claudeCode, events::ToolUsed{"bash", "ls"}, std::nullopt},
    KindCase{"claude WebFetch", AgentKind::claudeCode, events::ToolUsed{"WebFetch", ""}, ActivityKind::research},
    KindCase{"claude Edit", AgentKind::claudeCode, events::ToolUsed{"Edit", ""}, ActivityKind::edit},
    KindCase{"claude NotebookEdit", AgentKind::claudeCode, events::ToolUsed{"NotebookEdit", ""}, ActivityKind::edit},
    KindCase{"claude edit", AgentKind::claudeCode, events::ToolUsed{"edit", ""}, std::nullopt},
    KindCase{"claude Read", AgentKind::claudeCode, events::ToolUsed{"Read", "Edit"}, std::nullopt},
    KindCase{"cursor Shell", AgentKind::cursor, events::ToolUsed{"Shell", ""}, ActivityKind::shellCommand},
    KindCase{"cursor StrReplace", AgentKind::cursor, events::ToolUsed{"StrReplace", ""}, ActivityKind::edit},
    KindCase{"cursor Read", AgentKind::cursor, events::ToolUsed{"Read", ""}, std::nullopt},
    KindCase{"codex FileChange", AgentKind::codex, events::ToolUsed{"FileChange", ""}, ActivityKind::edit},
    KindCase{"codex web.search", AgentKind::codex, events::ToolUsed{"web.search", ""}, ActivityKind::research},
    KindCase{"opencode apply_patch", AgentKind::openCode, events::ToolUsed{"apply_patch", ""}, ActivityKind::edit},
    KindCase{"opencode codesearch", AgentKind::openCode, events::ToolUsed{"codesearch", ""}, ActivityKind::research},
    KindCase{"pi write", AgentKind::pi, events::ToolUsed{"write", ""}, ActivityKind::edit},
    KindCase{"mcp prefixed", AgentKind::claudeCode, events::ToolUsed{"mcp__fs__Edit", ""}, std::nullopt},
    KindCase{"grok bash", AgentKind::grokBot, events::ToolUsed{"bash", ""}, std::nullopt},
    KindCase{"warp Edit", AgentKind::warp, events::ToolUsed{"Edit", ""}, std::nullopt},
    KindCase{"codePushed", AgentKind::warp, events::CodePushed{}, ActivityKind::push},
    KindCase{"pullRequestOpened", AgentKind::claudeCode, events::PullRequestOpened{}, ActivityKind::pullRequest},
    KindCase{"researchPerformed", AgentKind::pi, events::ResearchPerformed{}, ActivityKind::research},
    KindCase{"sessionStarted", AgentKind::codex, events::SessionStarted{AgentKind::codex, {}, {}}, std::nullopt},
    KindCase{"sessionEnded", AgentKind::codex, events::SessionEnded{}, std::nullopt},
    KindCase{"promptSubmitted", AgentKind::codex, events::PromptSubmitted{"Bash"}, std::nullopt},
    KindCase{"waitingForUser", AgentKind::codex, events::WaitingForUser{}, std::nullopt},
    KindCase{"turnCompleted", AgentKind::codex, events::TurnCompleted{}, std::nullopt},
    KindCase{"questionAnswered", AgentKind::codex, events::QuestionAnswered{}, std::nullopt},
    KindCase{"subAgentUpdated", AgentKind::codex, events::SubAgentUpdated{someUpdate()}, std::nullopt}}));

// "Edit" is an edit by the edit table, so this answer can only come from the catalogue having been
// asked first. Reversing the two lookups would make a registered name ineffective.
TEST(ActivityKindOf, CatalogueWinsOverTheEditTable) {
  const ToolCatalog catalog =
      ToolCatalog::standard().registering({"Edit"}, ToolCategory::shellCommand, AgentKind::claudeCode);
  EXPECT_EQ(activityKind::of(events::ToolUsed{"Edit", ""}, AgentKind::claudeCode, catalog),
            ActivityKind::shellCommand);
}

// Research stands for the kinds that are no milestone; edit and shellCommand are not checked here.
TEST(ActivityKindOf, MilestoneKindsAreOnlyPushAndPullRequest) {
  EXPECT_FALSE(activityKind::isMilestone(ActivityKind::research));
  EXPECT_TRUE(activityKind::isMilestone(ActivityKind::push));
  EXPECT_TRUE(activityKind::isMilestone(ActivityKind::pullRequest));
}

}  // namespace toolCatalogTests
}  // namespace
}  // namespace vessamire
