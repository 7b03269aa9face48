// Which process is which session's run, from one look at the machine:
// evidence first (the report, a file named by the session's id held open,
// Claude Code's records, a command line naming it, a verdict kept), then a
// guess by folder where evidence left it open; a server is never a run, a
// process holding several sessions' files is the run of none, and a run
// that went is continued by a guess only where runs hold nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ProcessTables.h"
#include "RunPlacement.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace runPlacementTests {

using vessamire::testing::runningProcess;
using RunPlacement::Evidence;

constexpr Time t0 = 800'000'000;
const std::string folder = "/home/u/shop/api";
std::string rolloutOf(const std::string& id) {
  return "/home/u/.codex/sessions/2026/12/15/rollout-2026-12-15T06-00-00-" + id + ".jsonl";
}
const std::string rollout = rolloutOf("019b0c1d");

const RunningProcess codexIn = runningProcess(31, 1, "codex", {"codex", "exec", "hi"}, folder, t0);
const RunningProcess otherCodex = runningProcess(32, 1, "codex", {"codex", "exec", "hi"}, folder, t0 + 1);
const RunningProcess launcher = runningProcess(
    41, 1, "node", {"node", "/usr/lib/node_modules/@openai/codex/bin/codex.js", "exec", "hi"}, folder, t0);
const RunningProcess program = runningProcess(42, 41, "codex", {"codex", "exec", "hi"}, folder, t0);
const RunningProcess claude = runningProcess(51, 1, "claude", {"claude"}, folder, t0);
// Two Codex windows in one folder; the first one's background server
// serves both.
const RunningProcess firstWindow = runningProcess(61, 1, "codex", {"codex"}, folder, t0);
const RunningProcess secondWindow = runningProcess(62, 1, "codex", {"codex"}, folder, t0 + 5);
const RunningProcess server = runningProcess(63, 61, "codex", {"codex", "app-server"}, folder, t0);
const RunningProcess launchedServer =
    runningProcess(64, 1, "node", {"node", "/usr/lib/node_modules/@openai/codex/bin/codex.js", "app-server"},
                   std::string("/"), t0);
const RunningProcess pi = runningProcess(71, 1, "pi", {"pi"}, folder, t0);
const RunningProcess otherPi = runningProcess(72, 1, "pi", {"pi"}, folder, t0 + 1);

struct Asked {
  std::string id;
  AgentKind kind = AgentKind::codex;
  std::optional<ProcessReference> reported = std::nullopt;
  std::optional<ProcessReference> kept = std::nullopt;
  std::vector<ProcessReference> excluded = {};
  bool continues = false;
  std::optional<Time> writtenAt = t0 + 100;
  bool standsBy = false;
  std::optional<Time> reportedAt = std::nullopt;
  std::string workingDirectory = folder;
};

struct Placed {
  Evidence evidence;
  std::optional<int32_t> pid = std::nullopt;
};

struct PlacementCase {
  const char* name;
  std::vector<RunningProcess> processes;
  std::map<int32_t, std::vector<std::string>> held;
  AgentProcessMatcher::SessionOfAgent known;
  std::vector<Asked> asked;
  std::vector<Placed> placed;  // for each asked, in order
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class RunPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(RunPlacementTest, PlacesEachSessionByItsStrongestEvidence) {
  const PlacementCase& c = GetParam();
  RunPlacement::Look look{ProcessTable{c.processes, {}}, c.known, c.held};
  SessionAgents agents(look.table, {"/home/u"});
  std::vector<RunPlacement::Claim> claims;
  for (const Asked& asked : c.asked) {
    RunPlacement::Claim claim;
    claim.session.kind = asked.kind;
    claim.session.id = std::string(agentKind::sessionIDPrefix(asked.kind)) + asked.id;
    claim.session.workingDirectory = asked.workingDirectory;
    claim.session.status = SessionStatus::idle;
    claim.reported = asked.reported;
    claim.kept = asked.kept;
    claim.excluded = asked.excluded;
    claim.continues = asked.continues;
    claim.writtenAt = asked.writtenAt;
    claim.standsBy = asked.standsBy;
    claim.reportedAt = asked.reportedAt;
    claims.push_back(claim);
  }
  const auto placed = RunPlacement::place(claims, look, agents);
  ASSERT_EQ(placed.size(), std::ranges::count(c.asked, false, &Asked::standsBy));
  for (size_t i = 0; i < claims.size(); ++i) {
    if (claims[i].standsBy) {
      EXPECT_FALSE(placed.contains(claims[i].session.id)) << claims[i].session.id;
      continue;
    }
    const RunPlacement::Placement& got = placed.at(claims[i].session.id);
    EXPECT_EQ(got.evidence, c.placed[i].evidence) << claims[i].session.id;
    EXPECT_EQ(got.process ? std::optional(got.process->pid) : std::nullopt, c.placed[i].pid) << claims[i].session.id;
    EXPECT_EQ(got.sure(), got.evidence <= Evidence::kept);
  }
}

const ProcessReference codexRef = ProcessReference::started(31, t0);

INSTANTIATE_TEST_SUITE_P(
    RunPlacement, RunPlacementTest,
    ::testing::ValuesIn(std::vector<PlacementCase>{
        PlacementCase{"HoldingItsRollout", {codexIn, otherCodex}, {{31, {"/dev/null", rollout}}}, {},
                      {{"019b0c1d"}}, {{Evidence::holds, 31}}},
        PlacementCase{"HoldingItsLock", {codexIn, otherCodex},
                      {{32, {"/home/u/.codex/thread-writer-locks/019b0c1d.lock"}}}, {}, {{"019b0c1d"}},
                      {{Evidence::holds, 32}}},
        PlacementCase{"HeldByTheProgramItsLauncherRuns", {launcher, program}, {{42, {rollout}}}, {}, {{"019b0c1d"}},
                      {{Evidence::holds, 41}}},
        // A run working on another session is no candidate for this one,
        // whether or not that session shows.
        PlacementCase{"HoldingAnotherSessionsRollout", {codexIn}, {{31, {rolloutOf("019b0c1d9")}}}, {},
                      {{"019b0c1d"}}, {{Evidence::none}}},
        PlacementCase{"TwoHoldingOneRollout", {codexIn, otherCodex}, {{31, {rollout}}, {32, {rollout}}}, {},
                      {{"019b0c1d"}}, {{Evidence::several}}},
        PlacementCase{"ClaudeCodeHoldingItsTasksFolder", {claude},
                      {{51, {"/tmp/claude-1000/-home-u-shop-api/019b0c1d/tasks"}}}, {},
                      {{"019b0c1d", AgentKind::claudeCode}}, {{Evidence::holds, 51}}},
        PlacementCase{"ClaudeCodesRecords", {claude}, {}, {{51, "019b0c1d"}}, {{"019b0c1d", AgentKind::claudeCode}},
                      {{Evidence::records, 51}}},
        // After Claude Code's `/clear`: the next session's report names the
        // process, which is then no other session's by weaker evidence.
        PlacementCase{"AReportTakesItsProcessFromAVerdictKept", {claude}, {}, {{51, "019b0c1e"}},
                      {{"019b0c1d", AgentKind::claudeCode, std::nullopt, ProcessReference::started(51, t0)},
                       {"019b0c1e", AgentKind::claudeCode, ProcessReference::started(51, t0)}},
                      {{Evidence::none}, {Evidence::reported, 51}}},
        PlacementCase{"AReportTakesItsProcessFromRecords", {claude}, {}, {{51, "019b0c1d"}},
                      {{"019b0c1d", AgentKind::claudeCode},
                       {"019b0c1e", AgentKind::claudeCode, ProcessReference::started(51, t0)}},
                      {{Evidence::none}, {Evidence::reported, 51}}},
        // Until the records name the process for a session heard from since
        // the report (its end after `/clear` read only later); a report
        // made since outdates them.
        PlacementCase{"ARecordOfASessionHeardFromSinceOutdatesAReport", {claude}, {}, {{51, "019b0c1e"}},
                      {{"019b0c1d", AgentKind::claudeCode, ProcessReference::started(51, t0), std::nullopt, {},
                        false, t0 + 50, false, t0 + 50},
                       {"019b0c1e", AgentKind::claudeCode}},
                      {{Evidence::none}, {Evidence::records, 51}}},
        PlacementCase{"AReportOutdatesARecordOfASessionHeardFromBefore", {claude}, {}, {{51, "019b0c1e"}},
                      {{"019b0c1d", AgentKind::claudeCode, ProcessReference::started(51, t0), std::nullopt, {},
                        false, t0 + 150, false, t0 + 150},
                       {"019b0c1e", AgentKind::claudeCode}},
                      {{Evidence::reported, 51}, {Evidence::none}}},
        // Claude Code's records name what a process runs now, whether or
        // not that session shows: over a verdict kept (`/clear` before the
        // next session shows), its command line and its folder.
        PlacementCase{"RecordsNamingAnotherSessionOverAVerdictKept", {claude}, {}, {{51, "019b0c1e"}},
                      {{"019b0c1d", AgentKind::claudeCode, std::nullopt, ProcessReference::started(51, t0)}},
                      {{Evidence::none}}},
        PlacementCase{"RecordsNamingAnotherSessionOverItsCommandLine",
                      {runningProcess(51, 1, "claude", {"claude", "--resume", "019b0c1d"}, folder, t0)}, {},
                      {{51, "019b0c1e"}}, {{"019b0c1d", AgentKind::claudeCode}}, {{Evidence::none}}},
        PlacementCase{"RecordsNamingAnotherSessionAreNoGuessByFolder", {claude}, {}, {{51, "019b0c1e"}},
                      {{"019b0c1d", AgentKind::claudeCode}}, {{Evidence::none}}},
        PlacementCase{"TheReportFirst", {codexIn}, {{31, {rollout}}}, {},
                      {{"019b0c1d", AgentKind::codex, ProcessReference::started(77, t0)}}, {{Evidence::reported, 77}}},
        PlacementCase{"ACommandLineNamingIt",
                      {runningProcess(33, 1, "codex", {"codex", "exec", "resume", "019b0c1d"}, std::string("/"), t0)},
                      {}, {}, {{"019b0c1d"}}, {{Evidence::commandLine, 33}}},
        // `codex exec` let go of its rollout and exited, its last line read
        // just after: its session is no rival for the window beside it,
        // which stays that window's guess. Where runs hold nothing, the
        // folder is all either has.
        PlacementCase{"ARunThatWentLeavesTheWindowInItsFolderToTheOther",
                      {firstWindow},
                      {},
                      {},
                      {{"019b0c1e", AgentKind::codex, std::nullopt, codexRef}, {"019b0c1d"}},
                      {{Evidence::none}, {Evidence::folder, 61}}},
        PlacementCase{"WhereRunsHoldNothingARunThatWentStillWantsTheAgentThere",
                      {pi},
                      {},
                      {},
                      {{"019b0c1e", AgentKind::pi, std::nullopt, ProcessReference::started(72, t0)},
                       {"019b0c1d", AgentKind::pi}},
                      {{Evidence::several}, {Evidence::several}}},
        // A session last written before the agent in its folder started
        // (its window quit before the watch could see it go) is no rival
        // for that agent: the agent wrote the other one.
        PlacementCase{"ASessionWrittenBeforeTheAgentStartedIsNoRivalForIt",
                      {firstWindow},
                      {},
                      {},
                      {{"019b0c1e", AgentKind::codex, std::nullopt, std::nullopt, {}, false, t0 - 1}, {"019b0c1d"}},
                      {{Evidence::possible}, {Evidence::folder, 61}}},
        PlacementCase{"WhereRunsHoldNothingTooASessionWrittenBeforeTheAgentStartedIsNoRival",
                      {pi},
                      {},
                      {},
                      {{"019b0c1e", AgentKind::pi, std::nullopt, std::nullopt, {}, false, t0 - 1},
                       {"019b0c1d", AgentKind::pi}},
                      {{Evidence::possible}, {Evidence::folder, 71}}},
        // Nor is one whose own pick is the agent working in its very folder.
        PlacementCase{"ASessionPlacedInItsVeryFolderIsNoRivalForOneNested",
                      {pi, runningProcess(72, 1, "pi", {"pi"}, folder + "/src", t0)},
                      {},
                      {},
                      {{"019b0c1e", AgentKind::pi}, {"019b0c1d", AgentKind::pi, std::nullopt, std::nullopt, {}, false,
                                                      t0 + 100, false, std::nullopt, folder + "/src"}},
                      {{Evidence::folder, 71}, {Evidence::folder, 72}}},
        PlacementCase{"APromptMentioningItIsAGuessByFolder",
                      {runningProcess(33, 1, "codex", {"codex", "exec", "summarize " + rollout}, folder, t0)}, {}, {},
                      {{"019b0c1d"}}, {{Evidence::folder, 33}}},
        PlacementCase{"APromptOpeningWithItsPathNamesNothingElsewhere",
                      {runningProcess(33, 1, "codex", {"codex", "exec", rollout + " what went wrong here?"},
                                      std::string("/srv/a/b"), t0)},
                      {}, {}, {{"019b0c1d"}}, {{Evidence::none}}},
        PlacementCase{"NothingHeldInItsFolder", {codexIn}, {}, {}, {{"019b0c1d"}}, {{Evidence::folder, 31}}},
        PlacementCase{"AnAgentStartedAfterItsLastLine", {codexIn}, {}, {},
                      {{"019b0c1d", AgentKind::codex, std::nullopt, std::nullopt, {}, false, t0 - 1}},
                      {{Evidence::possible}}},
        PlacementCase{"AVerdictKeptWhileItsProcessRuns", {codexIn, otherCodex}, {}, {},
                      {{"019b0c1d", AgentKind::codex, std::nullopt, codexRef}}, {{Evidence::kept, 31}}},
        PlacementCase{"AVerdictKeptYieldsToAProcessHoldingAnothersFiles", {codexIn}, {{31, {rolloutOf("b")}}}, {},
                      {{"019b0c1d", AgentKind::codex, std::nullopt, codexRef}, {"b"}},
                      {{Evidence::none}, {Evidence::holds, 31}}},
        // Nor a guess: the run that went is continued only by evidence.
        PlacementCase{"AKeptProcessThatWentIsNoVerdict", {otherCodex}, {}, {},
                      {{"019b0c1d", AgentKind::codex, std::nullopt, codexRef}}, {{Evidence::none}}},
        // Two sessions in one folder: a run each, told apart by what they
        // hold; where one holds its own, the other is the other's.
        PlacementCase{"TwoRunsHoldingTheirOwn", {codexIn, otherCodex},
                      {{31, {rolloutOf("a")}}, {32, {rolloutOf("b")}}}, {}, {{"a"}, {"b"}},
                      {{Evidence::holds, 31}, {Evidence::holds, 32}}},
        PlacementCase{"OneRunHoldingItsOwnTheOtherAGuess", {codexIn, otherCodex}, {{32, {rolloutOf("b")}}}, {},
                      {{"a"}, {"b"}}, {{Evidence::folder, 31}, {Evidence::holds, 32}}},
        PlacementCase{"TwoRunsHoldingNothing", {pi, otherPi}, {}, {}, {{"a", AgentKind::pi}, {"b", AgentKind::pi}},
                      {{Evidence::several}, {Evidence::several}}},
        PlacementCase{"OneRunLeftForTwoSessions", {pi}, {}, {}, {{"a", AgentKind::pi}, {"b", AgentKind::pi}},
                      {{Evidence::several}, {Evidence::several}}},
        // A server is no run, and what it holds tells nothing of which
        // window is whose: it serves them all.
        PlacementCase{"AServerHoldingOneSessionSaysNothingOfItsWindow", {firstWindow, server},
                      {{63, {rolloutOf("a")}}}, {}, {{"a"}}, {{Evidence::folder, 61}}},
        PlacementCase{"AServerHoldingAnotherWindowsSession", {firstWindow, secondWindow, server},
                      {{63, {rolloutOf("b")}}}, {}, {{"b"}}, {{Evidence::several}}},
        PlacementCase{"ACommandBeingSetUpIsNoRun",
                      {runningProcess(65, 1, "codex",
                                      {"/proc/self/exe", "--codex-run-as-process-setup", "70", "9416", "pipe", "",
                                       folder, "/bin/bash", "/bin/bash", "-c", "sleep 20"},
                                      folder, t0)},
                      {}, {}, {{"a"}}, {{Evidence::none}}},
        PlacementCase{"AServerHoldingTwoSessionsIsTheRunOfNeither", {firstWindow, secondWindow, server},
                      {{63, {rolloutOf("a"), rolloutOf("b")}}}, {}, {{"a"}, {"b"}},
                      {{Evidence::several}, {Evidence::several}}},
        PlacementCase{"AServerOutlivingItsWindowKeepsNothing", {launchedServer}, {{64, {rolloutOf("a")}}}, {},
                      {{"a"}}, {{Evidence::none}}},
        PlacementCase{"AServerInItsFolderIsNoCandidate", {server}, {}, {}, {{"a"}}, {{Evidence::none}}},
        // A run that went is continued by evidence, and by a guess only
        // where runs hold nothing of their sessions.
        PlacementCase{"ACodexRunThatWentIsNotContinuedByAnAgentInItsFolder", {otherCodex}, {}, {},
                      {{"a", AgentKind::codex, std::nullopt, std::nullopt, {codexRef}, true}}, {{Evidence::none}}},
        PlacementCase{"ACodexRunThatWentIsContinuedByTheOneHoldingIt", {codexIn, otherCodex},
                      {{32, {rolloutOf("a")}}}, {},
                      {{"a", AgentKind::codex, std::nullopt, std::nullopt, {codexRef}, true}}, {{Evidence::holds, 32}}},
        PlacementCase{"TheRunThatWentIsNoSuccessor", {codexIn}, {{31, {rolloutOf("a")}}}, {},
                      {{"a", AgentKind::codex, std::nullopt, std::nullopt, {codexRef}, true}}, {{Evidence::none}}},
        PlacementCase{"APiRunThatWentIsContinuedByOneInItsFolder", {otherPi}, {}, {},
                      {{"a", AgentKind::pi, std::nullopt, std::nullopt, {ProcessReference::started(71, t0)}, true}},
                      {{Evidence::folder, 72}}},
        // A session continued where runs hold nothing wants the agents in
        // its folder as much as any: the one agent there may be its new
        // run, so it is the sure run of neither.
        PlacementCase{"AContinuedSessionWantsItsFolderAsTheOthersDo", {pi}, {}, {},
                      {{"a", AgentKind::pi}, {"b", AgentKind::pi, std::nullopt, std::nullopt, {}, true}},
                      {{Evidence::several}, {Evidence::several}}},
        PlacementCase{"AContinuedCodexSessionWantsNoAgentFromTheOthers", {codexIn}, {}, {},
                      {{"a"}, {"b", AgentKind::codex, std::nullopt, std::nullopt, {}, true}},
                      {{Evidence::folder, 31}, {Evidence::none}}},
        // A gone session not placed now stands by: the run its command
        // line names is its own, no guess for another; the agents in its
        // folder it does not want.
        PlacementCase{"ARunAGoneSessionNamesIsNoGuessForAnother",
                      {pi, runningProcess(72, 1, "pi", {"pi", "--session=b"}, folder, t0 + 1)}, {}, {},
                      {{"a", AgentKind::pi}, {"b", AgentKind::pi, std::nullopt, std::nullopt, {}, true, t0 + 100, true}},
                      {{Evidence::folder, 71}, {Evidence::none}}},
        PlacementCase{"AGoneSessionStandingByWantsNothing", {pi}, {}, {},
                      {{"a", AgentKind::pi}, {"b", AgentKind::pi, std::nullopt, std::nullopt, {}, true, t0 + 100, true}},
                      {{Evidence::folder, 71}, {Evidence::none}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the agents of the sessions' kinds are asked what they hold, the
// children their launchers run among them; other processes never are.
TEST(RunPlacement, AsksOnlyTheAgentsOfTheSessionsKindsWhatTheyHold) {
  const ProcessTable table{{runningProcess(10, 1, "bash", {"bash"}, folder, t0), launcher, program, claude,
                            runningProcess(61, 1, "pi", {"pi"}, folder, t0)},
                           {}};
  SessionAgents agents(table, {"/home/u"});
  AgentSession session;
  session.kind = AgentKind::codex;
  session.id = "codex:019b0c1d";
  std::vector<int32_t> asked;
  const auto held = RunPlacement::heldFiles({session}, agents, [&](int32_t pid) {
    asked.push_back(pid);
    return pid == 42 ? std::vector<std::string>{rollout} : std::vector<std::string>{};
  });
  EXPECT_EQ(asked, (std::vector<int32_t>{41, 42}));
  EXPECT_EQ(held, (std::map<int32_t, std::vector<std::string>>{{42, {rollout}}}));
}

}  // namespace runPlacementTests
}  // namespace
}  // namespace vessamire::watch
