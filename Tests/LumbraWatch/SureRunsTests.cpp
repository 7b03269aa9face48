// Which process is which session's run by what the run holds: the report,
// a file named by the session's id held open (through Codex's launcher to
// the program that holds it), Claude Code's records, a command line naming
// the session; and nothing sure where two processes hold one session's
// files or where nothing is held.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ProcessTables.h"
#include "SureRuns.h"

namespace vessamire::watch {
namespace {

using testing::runningProcess;

// Start time the processes share; otherCodex alone starts one second later.
constexpr Time t0 = 800'000'000;
const std::string folder = "/home/u/shop/api";
// The name ends in 019b0c1d, the id the tests give their sessions. The lock and tasks paths in the
// cases repeat it, so a change here must be made there too.
const std::string rollout = "/home/u/.codex/sessions/2026/12/15/rollout-2026-12-15T06-00-00-019b0c1d.jsonl";

// The cases fill these fields by position, so a field added or moved here shifts the meaning of
// each case below.
struct SureCase {
  const char* name;
  AgentKind kind;
  std::vector<RunningProcess> processes;
  // Paths each pid has open; a pid without an entry holds nothing.
  std::map<int32_t, std::vector<std::string>> held;
  // Sessions by pid, as bare ids without the "claude-code:" prefix.
  AgentProcessMatcher::SessionOfAgent known;
  std::optional<ProcessReference> reported;
  std::optional<int32_t> run;  // the pid of the sure run; none: nothing sure
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in SureCase's namespace.
void PrintTo(const SureCase& c, std::ostream* out) { *out << c.name; }

class SureRunsTest : public ::testing::TestWithParam<SureCase> {};

TEST_P(SureRunsTest, TellsTheRunByWhatItHolds) {
  const SureCase& c = GetParam();
  SureRuns::Look look{ProcessTable{c.processes, {}}, c.known, c.held};
  SessionAgents agents(look.table, {"/home/u"});
  AgentSession session;
  session.kind = c.kind;
  // Every kind but Claude Code gets the "codex:" prefix, so a case of a third kind needs its own
  // branch here.
  session.id = std::string(c.kind == AgentKind::claudeCode ? "claude-code:" : "codex:") + "019b0c1d";
  session.workingDirectory = folder;
  // The last argument looks up a reported process by session id; it answers for this session only.
  const auto sure = SureRuns::of({session}, look, agents, [&](const std::string& id) {
    return id == session.id ? c.reported : std::nullopt;
  });
  // Nothing sure means no entry at all, not an entry with an empty process.
  if (!c.run) {
    EXPECT_TRUE(sure.empty());
    return;
  }
  // ASSERT ends the test here on an empty result, before at() would throw.
  ASSERT_EQ(sure.size(), 1u);
  EXPECT_EQ(sure.at(session.id).pid, *c.run);
}

// This and the next process share command line and folder, so a case with both can only be settled
// by what one of them holds.
const RunningProcess codexIn = runningProcess(31, 1, "codex", {"codex", "exec", "hi"}, folder, t0);
const RunningProcess otherCodex = runningProcess(32, 1, "codex", {"codex", "exec", "hi"}, folder, t0 + 1);
// Parent of pid 42 below. When 42 holds the rollout, the run expected is still 41, the launcher.
const RunningProcess launcher = runningProcess(
    41, 1, "node", {"node", "/usr/lib/node_modules/@openai/codex/bin/codex.js", "exec", "hi"}, folder, t0);
const RunningProcess program = runningProcess(42, 41, "codex", {"codex", "exec", "hi"}, folder, t0);
const RunningProcess claude = runningProcess(51, 1, "claude", {"claude"}, folder, t0);

// Only the agents of the sessions' kinds are asked what they hold, the
// children their launchers run among them; other processes never are.
TEST(SureRuns, AsksOnlyTheAgentsOfTheSessionsKindsWhatTheyHold) {
  const ProcessTable table{{runningProcess(10, 1, "bash", {"bash"}, folder, t0), launcher, program, claude,
                            runningProcess(61, 1, "pi", {"pi"}, folder, t0)},
                           {}};
  SessionAgents agents(table, {"/home/u"});
  AgentSession session;
  session.kind = AgentKind::codex;
  session.id = "codex:019b0c1d";
  // Kept as a list, so the comparison below also fails on a pid asked twice or in another order.
  std::vector<int32_t> asked;
  const auto held = SureRuns::heldFiles({session}, agents, [&](int32_t pid) {
    asked.push_back(pid);
    return pid == 42 ? std::vector<std::string>{rollout} : std::vector<std::string>{};
  });
  EXPECT_EQ(asked, (std::vector<int32_t>{41, 42}));
  // Pid 41 was asked too, but its empty answer leaves no entry.
  EXPECT_EQ(held, (std::map<int32_t, std::vector<std::string>>{{42, {rollout}}}));
}

// Near misses guard the matching: 019b0c1d9 begins with the session's id yet must not count, and
// an id inside a prompt's text proves nothing, while the same id as an argument of its own does.
// That last process works in "/", so its folder cannot be what decides. In TheReportFirst pid 31
// holds the rollout, yet the reported 77 wins although it is not in the process table.
INSTANTIATE_TEST_SUITE_P(
    SureRuns, SureRunsTest,
    ::testing::Values(
        SureCase{"HoldingItsRollout", AgentKind::codex, {codexIn, otherCodex}, {{31, {"/dev/null", rollout}}}, {},
                 std::nullopt, 31},
        SureCase{"HoldingItsLock", AgentKind::codex, {codexIn, otherCodex},
                 {{32, {"/home/u/.codex/thread-writer-locks/019b0c1d.lock"}}}, {}, std::nullopt, 32},
        SureCase{"HeldByTheProgramItsLauncherRuns", AgentKind::codex, {launcher, program}, {{42, {rollout}}}, {},
                 std::nullopt, 41},
        SureCase{"HoldingAnotherSessionsRollout", AgentKind::codex, {codexIn},
                 {{31, {"/home/u/.codex/sessions/rollout-2026-12-15T06-00-00-019b0c1d9.jsonl"}}}, {}, std::nullopt,
                 std::nullopt},
        SureCase{"TwoHoldingOneRollout", AgentKind::codex, {codexIn, otherCodex}, {{31, {rollout}}, {32, {rollout}}},
                 {}, std::nullopt, std::nullopt},
        SureCase{"ClaudeCodeHoldingItsTasksFolder", AgentKind::claudeCode, {claude},
                 {{51, {"/tmp/claude-1000/-home-u-shop-api/019b0c1d/tasks"}}}, {}, std::nullopt, 51},
        SureCase{"ClaudeCodesRecords", AgentKind::claudeCode, {claude}, {}, {{51, "019b0c1d"}}, std::nullopt, 51},
        SureCase{"TheReportFirst", AgentKind::codex, {codexIn}, {{31, {rollout}}}, {},
                 ProcessReference::started(77, t0), 77},
        SureCase{"ACommandLineNamingIt", AgentKind::codex,
                 {runningProcess(33, 1, "codex", {"codex", "exec", "resume", "019b0c1d"}, std::string("/"), t0)}, {},
                 {}, std::nullopt, 33},
        SureCase{"APromptMentioningIt", AgentKind::codex,
                 {runningProcess(33, 1, "codex", {"codex", "exec", "summarize " + rollout}, folder, t0)}, {}, {},
                 std::nullopt, std::nullopt},
        SureCase{"NothingHeldInItsFolder", AgentKind::codex, {codexIn}, {}, {}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vessamire::watch
