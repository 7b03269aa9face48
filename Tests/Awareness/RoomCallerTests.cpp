/*
 * Checks how RoomCaller works out which guardian, if any, belongs to the process that asks.
 * identify gets a list of processes from the nearest ancestor outwards and a room snapshot, and
 * returns one of five outcomes: a guardian, offstage, ambiguous, unlisted or no agent. The helpers
 * build both inputs from plain values, so no real process is looked up. The last test fixes the
 * sentence that explanation gives for each outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Awareness/RoomCaller.h"
#include "Jump/AgentProcess.h"
#include "ProcessTables.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace roomCallerTests {

using testing::runningProcess;

// A process is matched by pid and start time together, so the cases shift this value by small
// amounts to make a match or a mismatch.
const double start = 1765500000.0;  // seconds since 1970

// The second number is pid - 1, so it does not link the processes used below: 100 gets 99, yet its
// launcher is 90. The cases rest on the order of the ancestry list alone.
RunningProcess process(int32_t pid, std::string name, double unixStart = start) {
  return runningProcess(pid, pid - 1, std::move(name), {}, std::nullopt, TimeBase::fromUnixSeconds(unixStart));
}

// A nullopt reference makes a guardian that cannot be matched by pid. `ambiguous` sets the flag a
// guardian carries when its process is in doubt.
RoomSnapshot::Guardian guardian(std::string handle, AgentKind agent, std::optional<ProcessReference> reference,
                                bool ambiguous = false) {
  RoomSnapshot::Guardian g;
  g.handle = std::move(handle);
  g.agent = agent;
  g.process = reference;
  g.processIsAmbiguous = ambiguous;
  return g;
}

// `offstage` holds processes whose sessions are known but have no guardian in the room.
RoomSnapshot room(std::vector<RoomSnapshot::Guardian> guardians, std::vector<ProcessReference> offstage = {}) {
  RoomSnapshot snapshot;
  snapshot.guardians = std::move(guardians);
  snapshot.offstage = std::move(offstage);
  return snapshot;
}

TEST(RoomCaller, IdentifiesTheCallerAmongGuardiansAndOffstageProcesses) {
  // The two processes named claude next to each other, 100 and 90, count as one run. The third,
  // 70, is used only behind the shell, which cuts it off from that run.
  const auto claude = process(100, "claude");
  const auto launcher = process(90, "claude", start - 5);
  const auto shell = process(80, "zsh");
  const auto outerClaude = process(70, "claude");
  struct Case {
    std::string name;
    std::vector<RunningProcess> ancestry;
    RoomSnapshot snapshot;
    RoomCaller caller;
  };
  // The cases fix an order of precedence: a single guardian matching the run wins, then an
  // offstage entry, then an ambiguity flag on a guardian of the same kind, and unlisted is what
  // remains. Two matching guardians are ambiguous at once. Ancestors before the agent, such as
  // node, are skipped. A start time 0.009 s off still matches and one 0.01 s off does not, while a
  // reference without a start time matches on the pid alone.
  const std::vector<Case> cases = {
      {"empty ancestry", {}, room({guardian("a", AgentKind::claudeCode, ProcessReference{100, start})}),
       RoomCaller::noAgent()},
      {"no agent among the ancestors", {process(5, "bash"), process(4, "login")}, room({}), RoomCaller::noAgent()},
      {"the one guardian naming the agent",
       {process(6, "node"), claude, shell},
       room({guardian("other", AgentKind::claudeCode, ProcessReference{101, start}),
             guardian("mine", AgentKind::claudeCode, ProcessReference{100, start + 0.009})}),
       RoomCaller::guardian("mine")},
      {"a reference without a start time",
       {claude},
       room({guardian("mine", AgentKind::claudeCode, ProcessReference{100, std::nullopt})}),
       RoomCaller::guardian("mine")},
      {"a start 0.01 s apart is another process",
       {claude},
       room({guardian("old", AgentKind::claudeCode, ProcessReference{100, start + 0.01})}),
       RoomCaller::unlisted(AgentKind::claudeCode)},
      {"a launcher of the same kind is part of the run",
       {claude, launcher, shell},
       room({guardian("launched", AgentKind::claudeCode, ProcessReference{90, start - 5})}),
       RoomCaller::guardian("launched")},
      {"two guardians naming the run",
       {claude, launcher, shell},
       room({guardian("child", AgentKind::claudeCode, ProcessReference{100, start}),
             guardian("launcher", AgentKind::claudeCode, ProcessReference{90, std::nullopt})}),
       RoomCaller::ambiguous(AgentKind::claudeCode)},
      {"the run ends at the first other process",
       {claude, shell, outerClaude},
       room({guardian("outer", AgentKind::claudeCode, ProcessReference{70, start})}),
       RoomCaller::unlisted(AgentKind::claudeCode)},
      {"another kind's guardian with the same pid is ignored",
       {claude},
       room({guardian("codex", AgentKind::codex, ProcessReference{100, start})}),
       RoomCaller::unlisted(AgentKind::claudeCode)},
      {"another kind's guardian, the process offstage",
       {claude},
       room({guardian("codex", AgentKind::codex, ProcessReference{100, start})}, {{100, start}}),
       RoomCaller::offstage(AgentKind::claudeCode)},
      {"another kind's guardian, one of the kind flagged ambiguous",
       {claude},
       room({guardian("codex", AgentKind::codex, ProcessReference{100, start}),
             guardian("unsure", AgentKind::claudeCode, std::nullopt, true)}),
       RoomCaller::ambiguous(AgentKind::claudeCode)},
      {"offstage comes before the app's ambiguity",
       {claude, launcher},
       room({guardian("unsure", AgentKind::claudeCode, std::nullopt, true)}, {{90, std::nullopt}}),
       RoomCaller::offstage(AgentKind::claudeCode)},
      {"another kind's ambiguity does not count",
       {claude},
       room({guardian("unsure", AgentKind::codex, std::nullopt, true)}),
       RoomCaller::unlisted(AgentKind::claudeCode)},
      {"a guardian's own ambiguity flag does not stop a match",
       {claude},
       room({guardian("mine", AgentKind::claudeCode, ProcessReference{100, start}, true)}),
       RoomCaller::guardian("mine")},
      {"no guardians at all", {process(9, "codex")}, room({}), RoomCaller::unlisted(AgentKind::codex)},
  };
  // The case name is printed on a mismatch, and the cases after it still run.
  for (const auto& c : cases) EXPECT_EQ(RoomCaller::identify(c.ancestry, c.snapshot), c.caller) << c.name;
}

TEST(RoomCaller, AProcessOfTwoKindsIsTheKindListedFirst) {
  // Named "claude" but started as "codex": both agent tests pass.
  auto both = runningProcess(100, 99, "claude", {"/usr/bin/codex"}, std::nullopt, TimeBase::fromUnixSeconds(start));
  // Makes sure the process really passes as codex too. Otherwise the checks below would hold
  // without any choice between two kinds.
  ASSERT_TRUE(JumpResolver::isAgent(both, AgentKind::codex));
  // The codex guardian stands first on purpose: the order of the guardians must not decide the
  // kind.
  const auto snapshot = room({guardian("codex", AgentKind::codex, ProcessReference{100, start}),
                              guardian("claude", AgentKind::claudeCode, ProcessReference{100, start})});
  EXPECT_EQ(RoomCaller::identify({both}, snapshot), RoomCaller::guardian("claude"));
  // Once the kind is settled as Claude Code there is no second try as Codex, so a codex guardian
  // with the same pid and start leaves the caller unlisted.
  EXPECT_EQ(RoomCaller::identify({both}, room({guardian("codex", AgentKind::codex, ProcessReference{100, start})})),
            RoomCaller::unlisted(AgentKind::claudeCode));
}

TEST(RoomCaller, ExplainsEveryCaseButAGuardian) {
  // A caller with a guardian is marked in the room, so there is nothing to explain and the result
  // is nullopt, not an empty string.
  EXPECT_EQ(RoomCaller::guardian("4ce7167dcecbd9f6").explanation(), std::nullopt);
  // The 4 is part of the fixed sentence, so a change to how many sessions the room shows has to
  // reach this text too.
  EXPECT_EQ(RoomCaller::offstage(AgentKind::codex).explanation(),
            "Lumbra lists your Codex session, but the room only shows the 4 most pressing sessions and yours is not "
            "one of them right now, so none of the guardians is marked as you.");
  EXPECT_EQ(RoomCaller::unlisted(AgentKind::openCode).explanation(),
            "Lumbra has no guardian for this OpenCode session yet (it may be new, quiet for a long time, or one Lumbra "
            "does not read), so none of the guardians is marked as you.");
  EXPECT_EQ(RoomCaller::ambiguous(AgentKind::claudeCode).explanation(),
            "More than one Claude Code session could be yours and nothing says which, so Lumbra will not guess: none "
            "of the guardians is marked as you.");
  // The one explanation that names no agent, as this outcome carries no kind.
  EXPECT_EQ(RoomCaller::noAgent().explanation(),
            "This helper was not started by a coding agent Lumbra recognises, so none of the guardians is marked as "
            "you.");
}

}  // namespace roomCallerTests
}  // namespace
}  // namespace vessamire
