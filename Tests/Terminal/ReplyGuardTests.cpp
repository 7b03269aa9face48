// The check before a reply is typed, over targets written as values.
#include <gtest/gtest.h>

#include "Terminal/ReplyGuard.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace replyGuardTests {

// The baseline for the guard tests, with every identifying field filled in so that a test can
// change or clear a single one. The foreground flag is set by hand and does not follow from the
// process lists, so tests can flip it alone.
HostedTarget chosenTarget() {
  return HostedTarget{.pane = HostedPane{.host = "herdr",
                                         .kind = MultiplexerKind::herdr,
                                         .paneID = "p1",
                                         .stableID = "term-1",
                                         .rootPID = 11,
                                         .foregroundPIDs = std::vector<int32_t>{20}},
                      .agentPID = 20,
                      .agentStartedAt = 5,
                      .evidence = HostedTarget::Evidence::commandLine,
                      .isInForeground = true};
}

TEST(ReplyGuardTest, HintsWordForWord) {
  EXPECT_EQ(hint(ReplyRefusal::noLongerHosted), "Pane not found");
  EXPECT_EQ(hint(ReplyRefusal::targetChanged), "Pane changed");
  EXPECT_EQ(hint(ReplyRefusal::agentNotInFront), "Agent is not in front");
}

TEST(ReplyGuardTest, ConfirmsWithTheCurrentTarget) {
  // Fields that do not identify the pane or the agent may change: the
  // confirmed target carries the fresh ones.
  HostedTarget current = chosenTarget();
  current.pane.workingDirectory = "/now/here";
  current.pane.state = HostedAgentState::blocked;
  current.pane.kind = MultiplexerKind::tmux;
  current.pane.rootPID = 12;
  current.evidence = HostedTarget::Evidence::reported;
  const auto confirmed = ReplyGuard::confirm(chosenTarget(), PaneMatch::hosted(current));
  ASSERT_TRUE(confirmed.hasValue());
  // Comparing with the current target, not the chosen one, proves that the caller gets the fresh
  // working directory, state and root process to act on.
  EXPECT_EQ(*confirmed, current);
}

// The match is optional, so a row can tell "nothing found" apart from a match that names no single
// pane. The guard answers both the same way.
struct RefusalCase {
  const char* label;
  std::optional<PaneMatch> current;
  ReplyRefusal refusal;
};

TEST(ReplyGuardTest, Refusals) {
  // Each call starts from a new baseline, so a change made for one row cannot leak into the next.
  const auto changed = [](auto change) {
    HostedTarget target = chosenTarget();
    change(target);
    return std::optional<PaneMatch>(PaneMatch::hosted(target));
  };
  // The rows also fix the order of the checks: a pane must be found, then pane and agent must be
  // the same, and the foreground comes last. A target that has changed and is also in the
  // background therefore reports the change. A process id can be reused, so the start time counts
  // too: the same id 20 with start 6 instead of 5 is another agent, and so is one whose start time
  // is no longer known.
  const std::vector<RefusalCase> cases = {
      {"no match now", std::nullopt, ReplyRefusal::noLongerHosted},
      {"not hosted now", PaneMatch::notHosted(), ReplyRefusal::noLongerHosted},
      {"ambiguous now", PaneMatch::ambiguous(), ReplyRefusal::noLongerHosted},
      {"no agent now", PaneMatch::none(), ReplyRefusal::noLongerHosted},
      {"restarted with a new pid", changed([](HostedTarget& t) { t.agentPID = 21; }), ReplyRefusal::targetChanged},
      {"restarted with the same pid", changed([](HostedTarget& t) { t.agentStartedAt = 6; }), ReplyRefusal::targetChanged},
      {"start time no longer known", changed([](HostedTarget& t) { t.agentStartedAt = std::nullopt; }),
       ReplyRefusal::targetChanged},
      {"another pane", changed([](HostedTarget& t) { t.pane.paneID = "p2"; }), ReplyRefusal::targetChanged},
      {"another terminal", changed([](HostedTarget& t) { t.pane.stableID = std::nullopt; }), ReplyRefusal::targetChanged},
      {"another server", changed([](HostedTarget& t) { t.pane.host = "tmux"; }), ReplyRefusal::targetChanged},
      {"changed and not in front", changed([](HostedTarget& t) { t.agentPID = 21; t.isInForeground = false; }),
       ReplyRefusal::targetChanged},
      {"a shell in front", changed([](HostedTarget& t) { t.isInForeground = false; }), ReplyRefusal::agentNotInFront},
  };
  for (const auto& c : cases) {
    const auto outcome = ReplyGuard::confirm(chosenTarget(), c.current);
    // Stops before the error is read from an outcome that holds a target instead.
    ASSERT_FALSE(outcome.hasValue()) << c.label;
    EXPECT_EQ(outcome.error(), c.refusal) << c.label;
  }
}

}  // namespace replyGuardTests
}  // namespace
}  // namespace vessamire
