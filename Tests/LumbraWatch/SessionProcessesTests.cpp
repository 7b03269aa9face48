// Which process runs each session's agent and whether it still runs: the
// liveness of a named process against real child processes, and the
// watch's bookkeeping of reported, matched and gone processes with tables
// and verdicts handed in.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Eventually.h"
#include "Platform/Processes.h"
#include "ProcessLiveness.h"
#include "ProcessTables.h"
#include "SessionProcesses.h"
#include "SpawnedProcess.h"

namespace vessamire::watch {
namespace {

using testing::eventually;
using testing::runningProcess;

enum class Child { running, collected, notCollected };

struct LivenessCase {
  const char* name;
  Child child;
  std::optional<double> startOffset;  // added to the child's start time; none: the reference has none
  bool runs;
};

void PrintTo(const LivenessCase& c, std::ostream* out) { *out << c.name; }

class ProcessLivenessTest : public ::testing::TestWithParam<LivenessCase> {};

TEST_P(ProcessLivenessTest, TellsWhetherTheNamedProcessStillRuns) {
  const LivenessCase& c = GetParam();
  testing::SpawnedProcess child("/bin/sleep", {"sleep", "600"});
  ASSERT_TRUE(child.started());
  const auto startedAt = platform::processStartTime(child.pid());
  ASSERT_TRUE(startedAt);
  ProcessReference reference{child.pid(), std::nullopt};
  if (c.startOffset) reference.startedAt = *startedAt + *c.startOffset;

  switch (c.child) {
    case Child::running:
      break;
    case Child::collected:
      ::kill(child.pid(), SIGKILL);
      child.wait();
      ASSERT_FALSE(platform::processStartTime(child.pid()));
      break;
    case Child::notCollected:
      // Killed and not yet collected by its parent: still listed, as a zombie.
      ::kill(child.pid(), SIGKILL);
      ASSERT_TRUE(eventually([&] { return !platform::runningProcessStartTime(child.pid()); }));
      ASSERT_TRUE(platform::processStartTime(child.pid()));
      break;
  }
  EXPECT_EQ(ProcessLiveness::runs(reference), c.runs);
}

INSTANTIATE_TEST_SUITE_P(
    ProcessLiveness, ProcessLivenessTest,
    ::testing::Values(LivenessCase{"Running", Child::running, 0.0, true},
                      LivenessCase{"RunningWithinATick", Child::running, 0.005, true},
                      LivenessCase{"RunningWithoutStartTime", Child::running, std::nullopt, true},
                      LivenessCase{"StartTimeDiffers", Child::running, 1.0, false},
                      LivenessCase{"StartTimeATickLater", Child::running, 0.01, false},
                      LivenessCase{"NoSuchPid", Child::collected, 0.0, false},
                      LivenessCase{"NoSuchPidWithoutStartTime", Child::collected, std::nullopt, false},
                      LivenessCase{"EndedNotCollected", Child::notCollected, 0.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Tables and verdicts the test holds, with a count of what was asked.
struct FakeMachine {
  ProcessTable table;
  std::set<int32_t> running;
  int tablesRead = 0;
  std::vector<int32_t> looked;

  SessionProcesses::Probes probes() {
    return {.processes =
                [this] {
                  ++tablesRead;
                  return table;
                },
            .known = [](const ProcessTable&) { return AgentProcessMatcher::SessionOfAgent{}; },
            .runs =
                [this](const ProcessReference& process) {
                  looked.push_back(process.pid);
                  return running.contains(process.pid);
                }};
  }
};

constexpr Time t0 = 800'000'000;

LifecycleReport report(AgentKind agent, const std::string& session, std::optional<ProcessReference> process,
                       LifecycleEvent event = LifecycleEvent::permissionRequest) {
  LifecycleReport report;
  report.agent = agent;
  report.nativeSessionID = session;
  report.workingDirectory = "/w/" + session;
  report.event = event;
  report.observedAt = t0;
  report.process = process;
  return report;
}

AgentSession session(const std::string& id, AgentKind kind, const std::string& folder) {
  AgentSession session;
  session.id = id;
  session.kind = kind;
  session.workingDirectory = folder;
  session.status = SessionStatus::working;
  session.startedAt = t0;
  session.lastActivityAt = t0 + 5;
  return session;
}

const std::set<AgentKind> hooked = {AgentKind::claudeCode};

TEST(SessionProcesses, TheFirstCheckEndsEveryRecentlyReportedSessionWhoseAgentHasGone) {
  FakeMachine machine;
  machine.running = {11};
  SessionProcesses processes(machine.probes());
  std::vector<LifecycleReport> reports = {
      report(AgentKind::claudeCode, "a", ProcessReference{11, 1.0e9}),
      report(AgentKind::claudeCode, "b", ProcessReference{12, 1.0e9}),
      // Reports of an agent whose hooks are not installed name nothing.
      report(AgentKind::codex, "c", ProcessReference{13, 1.0e9}),
      report(AgentKind::claudeCode, "d", std::nullopt),
      // A report an hour old names a session no longer shown.
      report(AgentKind::claudeCode, "e", ProcessReference{14, 1.0e9}),
  };
  reports.back().observedAt = t0 - 3600;
  EXPECT_TRUE(processes.check(reports, hooked, t0));
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"claude-code:b"}));
  EXPECT_EQ(machine.looked, (std::vector<int32_t>{11, 12}));
  EXPECT_EQ(machine.tablesRead, 0);
}

TEST(SessionProcesses, LooksOnlyEveryTwoSecondsAndOnlyAtTheShownSessions) {
  FakeMachine machine;
  machine.running = {11, 12};
  SessionProcesses processes(machine.probes());
  const std::vector<LifecycleReport> reports = {report(AgentKind::claudeCode, "a", ProcessReference{11, 1.0e9}),
                                                report(AgentKind::claudeCode, "b", ProcessReference{12, 1.0e9})};
  EXPECT_FALSE(processes.check(reports, hooked, t0));
  EXPECT_TRUE(processes.match({session("claude-code:a", AgentKind::claudeCode, "/w/a")}, t0));
  machine.looked.clear();
  machine.running = {};

  EXPECT_FALSE(processes.check(reports, hooked, t0 + 1.9));
  EXPECT_TRUE(machine.looked.empty());
  EXPECT_TRUE(processes.check(reports, hooked, t0 + 2));
  EXPECT_EQ(machine.looked, (std::vector<int32_t>{11}));
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"claude-code:a"}));
  // A process found gone is not looked at again.
  EXPECT_FALSE(processes.check(reports, hooked, t0 + 4));
  EXPECT_EQ(machine.looked, (std::vector<int32_t>{11}));
}

TEST(SessionProcesses, ASessionThatNamesAnotherProcessIsNoLongerGone) {
  FakeMachine machine;
  SessionProcesses processes(machine.probes());
  std::vector<LifecycleReport> reports = {report(AgentKind::claudeCode, "a", ProcessReference{11, 1.0e9})};
  EXPECT_TRUE(processes.check(reports, hooked, t0));
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"claude-code:a"}));
  // The session resumed in another process, which reported.
  reports.push_back(report(AgentKind::claudeCode, "a", ProcessReference{21, 1.0e9}, LifecycleEvent::sessionStart));
  machine.running = {21};
  EXPECT_TRUE(processes.check(reports, hooked, t0 + 0.5));
  EXPECT_TRUE(processes.gone().empty());
}

// A Codex agent without hooks in its session's folder, started before the
// session's last activity.
ProcessTable codexIn(const std::string& folder, int32_t pid) {
  return ProcessTable{{runningProcess(pid, 1, "codex", {"codex"}, folder, t0 - 60)}, {}};
}

TEST(SessionProcesses, TiesAnAgentWithoutHooksAndMissesItWhenItGoes) {
  FakeMachine machine;
  machine.table = codexIn("/w/x", 31);
  machine.running = {31};
  SessionProcesses processes(machine.probes());
  const std::vector<AgentSession> shown = {session("codex:x", AgentKind::codex, "/w/x")};
  EXPECT_FALSE(processes.check({}, hooked, t0));
  EXPECT_TRUE(processes.match(shown, t0));
  const auto started = ProcessReference::started(31, t0 - 60);
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"codex:x", AgentProcessMatcher::Match{started, false}}}));

  // The agent quits: the next match no longer finds it, and the next look misses it.
  machine.table = {};
  machine.running = {};
  EXPECT_TRUE(processes.match(shown, t0 + 30));
  EXPECT_TRUE(processes.ties().empty());
  EXPECT_TRUE(processes.check({}, hooked, t0 + 30));
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"codex:x"}));
  EXPECT_EQ(machine.looked, (std::vector<int32_t>{31}));
}

TEST(SessionProcesses, AReportedProcessWinsOverTheMatch) {
  FakeMachine machine;
  machine.table = codexIn("/w/x", 31);
  SessionProcesses processes(machine.probes());
  const std::vector<LifecycleReport> reports = {report(AgentKind::codex, "x", ProcessReference{41, 2.0e9})};
  machine.running = {41};
  EXPECT_FALSE(processes.check(reports, {AgentKind::codex}, t0));
  EXPECT_TRUE(processes.match({session("codex:x", AgentKind::codex, "/w/x")}, t0));
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"codex:x", AgentProcessMatcher::Match{ProcessReference{41, 2.0e9}, false}}}));
}

TEST(SessionProcesses, MatchesWhenTheShownSessionsChangeAndAtTheHeartbeatOnly) {
  FakeMachine machine;
  machine.table = codexIn("/w/x", 31);
  SessionProcesses processes(machine.probes());
  auto x = session("codex:x", AgentKind::codex, "/w/x");
  // Nothing shown: no process is read.
  EXPECT_FALSE(processes.match({}, t0));
  EXPECT_EQ(machine.tablesRead, 0);

  EXPECT_TRUE(processes.match({x}, t0 + 1));
  EXPECT_EQ(machine.tablesRead, 1);
  x.status = SessionStatus::idle;  // a new status is no new session
  x.lastActivityAt = t0 + 3;
  EXPECT_FALSE(processes.match({x}, t0 + 3));
  EXPECT_EQ(machine.tablesRead, 1);
  const auto y = session("codex:y", AgentKind::codex, "/w/y");
  EXPECT_FALSE(processes.match({y, x}, t0 + 4));
  EXPECT_EQ(machine.tablesRead, 2);
  EXPECT_FALSE(processes.match({x, y}, t0 + 5));  // another order is the same sessions
  EXPECT_EQ(machine.tablesRead, 2);
  EXPECT_FALSE(processes.match({x, y}, t0 + 34));
  EXPECT_EQ(machine.tablesRead, 3);
}

TEST(SessionProcesses, AnAmbiguousMatchIsToldAndMissesNothing) {
  FakeMachine machine;
  machine.table = codexIn("/w/x", 31);
  machine.table.processes.push_back(runningProcess(32, 1, "codex", {"codex"}, std::string("/w/x"), t0 - 50));
  SessionProcesses processes(machine.probes());
  EXPECT_TRUE(processes.match({session("codex:x", AgentKind::codex, "/w/x")}, t0));
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"codex:x", AgentProcessMatcher::Match{std::nullopt, true}}}));
  EXPECT_FALSE(processes.check({}, hooked, t0));
  EXPECT_TRUE(machine.looked.empty());
  EXPECT_TRUE(processes.gone().empty());
}

}  // namespace
}  // namespace vessamire::watch
