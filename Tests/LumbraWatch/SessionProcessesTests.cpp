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
#include "FileSystemFixtures.h"
#include "Jump/SessionIdentifiers.h"
#include "MatchedProcesses.h"
#include "TemporaryDirectory.h"
#include "Platform/Processes.h"
#include "ProcessLiveness.h"
#include "ProcessTables.h"
#include "SessionProcesses.h"
#include "SpawnedProcess.h"

namespace vessamire::watch::MatchedProcesses {
// A failure shows what was kept, not its bytes.
inline void PrintTo(const Kept& kept, std::ostream* out) {
  *out << "{pid " << kept.process.pid;
  if (kept.process.startedAt) *out << " started " << *kept.process.startedAt;
  *out << (kept.guess ? ", a guess" : "") << (kept.gone ? ", gone" : "");
  if (kept.written) *out << ", written by " << kept.written->by << " as of " << kept.written->lastLineAt;
  *out << "}";
}
}  // namespace vessamire::watch::MatchedProcesses

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sessionProcessesTests {

using vessamire::testing::eventually;
using vessamire::testing::runningProcess;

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
  vessamire::testing::SpawnedProcess child("/bin/sleep", {"sleep", "600"});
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
    ::testing::ValuesIn(std::vector<LivenessCase>{
        LivenessCase{"Running", Child::running, 0.0, true},
        LivenessCase{"RunningWithinATick", Child::running, 0.005, true},
        LivenessCase{"RunningWithoutStartTime", Child::running, std::nullopt, true},
        LivenessCase{"StartTimeDiffers", Child::running, 1.0, false},
        LivenessCase{"StartTimeATickLater", Child::running, 0.01, false},
        LivenessCase{"NoSuchPid", Child::collected, 0.0, false},
        LivenessCase{"NoSuchPidWithoutStartTime", Child::collected, std::nullopt, false},
        LivenessCase{"EndedNotCollected", Child::notCollected, 0.0, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tables and verdicts the test holds, with a count of what was asked.
struct FakeMachine {
  ProcessTable table;
  std::set<int32_t> running;
  int tablesRead = 0;
  std::vector<int32_t> looked;
  MatchedProcesses::Known kept;  // as an earlier watch left them, and as this one keeps them
  int keeps = 0;
  // The runs kept, whenever their sessions were written.
  MatchedProcesses::Known runsKept() const {
    MatchedProcesses::Known runs;
    for (auto [id, entry] : kept) {
      if (entry.process.pid == 0 && !entry.gone) continue;
      entry.written.reset();
      runs.emplace(id, entry);
    }
    return runs;
  }
  std::map<int32_t, std::vector<std::string>> held;  // the transcripts each agent holds open
  AgentProcessMatcher::SessionOfAgent records;       // Claude Code's records: the session each pid runs

  SessionProcesses::Probes probes() {
    return {.processes =
                [this] {
                  ++tablesRead;
                  return table;
                },
            .known = [this](const ProcessTable&) { return records; },
            .held =
                [this](int32_t pid) {
                  const auto found = held.find(pid);
                  return found == held.end() ? std::vector<std::string>{} : found->second;
                },
            .runs =
                [this](const ProcessReference& process) {
                  looked.push_back(process.pid);
                  return running.contains(process.pid);
                },
            .recall = [this] { return kept; },
            .keep =
                [this](const MatchedProcesses::Known& known) {
                  kept = known;
                  ++keeps;
                }};
  }
};

constexpr Time t0 = 800'000'000;

// What is kept of a session whose run went.
MatchedProcesses::Kept went(const ProcessReference& process) { return {process, false, true}; }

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

// A line of `session` stamped `stamp` that the listeners read at `now`,
// after their first pass.
void write(SessionProcesses& processes, AgentSession& session, Time stamp, Time now) {
  session.lastActivityAt = stamp;
  (void)processes.read({session.id}, false, now);
}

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

// A project's folder as users have them, three components below the root
// and one below the home folder.
const std::string project = "/home/u/shop/api";

// A Codex agent without hooks in its session's folder, started before the
// session's last activity.
ProcessTable codexIn(const std::string& folder, int32_t pid) {
  return ProcessTable{{runningProcess(pid, 1, "codex", {"codex"}, folder, t0 - 60)}, {}};
}

// Where `codex exec` keeps a session's rollout: a run holds it open while
// it works, `codex exec resume` from its start.
std::string rolloutOf(const std::string& id) {
  return "/home/u/.codex/sessions/2026/12/15/rollout-2026-12-15T06-00-00-" + nativeSessionID(id) + ".jsonl";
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

  // The agent quits: the next match no longer finds it, and misses it at
  // once, before any check; what went is kept.
  machine.table = {};
  machine.running = {};
  EXPECT_TRUE(processes.match(shown, t0 + 30));
  EXPECT_TRUE(processes.ties().empty());
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"codex:x"}));
  EXPECT_EQ(machine.runsKept(), (MatchedProcesses::Known{{"codex:x", went(started)}}));
  EXPECT_FALSE(processes.check({}, hooked, t0 + 30));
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
  machine.running = {31};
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
  // Idle, quiet and tied to nothing: no reason to look before the heartbeat.
  auto y = session("codex:y", AgentKind::codex, "/w/y");
  y.status = SessionStatus::idle;
  y.lastActivityAt = t0 - 100;
  EXPECT_FALSE(processes.match({y, x}, t0 + 4));
  EXPECT_EQ(machine.tablesRead, 2);
  EXPECT_FALSE(processes.match({x, y}, t0 + 7));  // another order is the same sessions
  EXPECT_EQ(machine.tablesRead, 2);
  EXPECT_FALSE(processes.match({x, y}, t0 + 34));
  EXPECT_EQ(machine.tablesRead, 3);
}

// A session shown with no process tied to it (its earlier run ended
// before the watch started, or wrote only as it exited) is continued by a
// new run: the watch looks for that run at every check while it works,
// also when the process is listed a moment after its first line, and
// misses it at the next check once it goes.
TEST(SessionProcesses, ASessionTiedToNoProcessIsTiedToTheRunThatContinuesIt) {
  FakeMachine machine;
  SessionProcesses processes(machine.probes());
  auto x = session("codex:x", AgentKind::codex, "/w/x");
  x.status = SessionStatus::idle;
  x.lastActivityAt = t0 - 100;
  EXPECT_FALSE(processes.check({}, hooked, t0));
  EXPECT_FALSE(processes.match({x}, t0));
  EXPECT_EQ(machine.tablesRead, 1);
  EXPECT_FALSE(processes.match({x}, t0 + 2));
  EXPECT_FALSE(processes.match({x}, t0 + 4));
  EXPECT_EQ(machine.tablesRead, 1);

  // The new run's first line, before its process is listed.
  x.status = SessionStatus::working;
  write(processes, x, t0 + 5, t0 + 5);
  EXPECT_FALSE(processes.match({x}, t0 + 5));
  EXPECT_EQ(machine.tablesRead, 2);
  EXPECT_FALSE(processes.match({x}, t0 + 6));  // not before the next check
  EXPECT_EQ(machine.tablesRead, 2);
  machine.table = ProcessTable{{runningProcess(32, 1, "codex", {"codex", "exec", "resume", "--last"},
                                               std::string("/w/x"), t0 + 4.5)},
                               {}};
  machine.running = {32};
  machine.held[32] = {rolloutOf("codex:x")};
  EXPECT_TRUE(processes.match({x}, t0 + 7));
  EXPECT_EQ(machine.tablesRead, 3);
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"codex:x", AgentProcessMatcher::Match{ProcessReference::started(32, t0 + 4.5), false}}}));
  EXPECT_EQ(machine.runsKept(), (MatchedProcesses::Known{{"codex:x", {ProcessReference::started(32, t0 + 4.5)}}}));
  // Surely tied: working on, it reads no table until the heartbeat.
  write(processes, x, t0 + 8, t0 + 8.1);
  EXPECT_FALSE(processes.match({x}, t0 + 9));
  EXPECT_EQ(machine.tablesRead, 3);

  x.status = SessionStatus::idle;
  machine.table = {};
  machine.running = {};
  EXPECT_TRUE(processes.check({}, hooked, t0 + 10));
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"codex:x"}));
}

struct SeekCase {
  const char* name;
  AgentKind kind;
  SessionStatus status;
  double lastActivity;       // seconds after t0, when first shown at t0 + 12
  double lastActivityLater;  // at the next look, at t0 + 20
  int agentsInFolder;        // Codex agents running in its folder
  bool looks;                // whether the look at t0 + 20 reads the machine's processes
  // A Codex in its folder started after its last line: it could be its
  // run, but no match ties it.
  bool untiedAgent = false;
  bool holds = false;  // the agents in its folder hold its rollout
};

void PrintTo(const SeekCase& c, std::ostream* out) { *out << c.name; }

class SeekingProcessTest : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SeekingProcessTest, ASessionTiedToNoProcessLooksForItWhileItsAgentWritesOrItIsMidTurn) {
  const SeekCase& c = GetParam();
  FakeMachine machine;
  for (int i = 0; i < c.agentsInFolder; ++i) {
    machine.table.processes.push_back(runningProcess(31 + i, 1, "codex", {"codex"}, std::string("/w/x"), t0 - 600));
    machine.running.insert(31 + i);
  }
  if (c.untiedAgent) {
    machine.table.processes.push_back(runningProcess(39, 1, "codex", {"codex"}, std::string("/w/x"), t0 + 1));
    machine.running.insert(39);
  }
  SessionProcesses processes(machine.probes());
  auto x = session(c.kind == AgentKind::cursor ? "cursor:x" : "codex:x", c.kind, "/w/x");
  if (c.holds) {
    for (int i = 0; i < c.agentsInFolder; ++i) machine.held[31 + i] = {rolloutOf(x.id)};
  }
  x.status = c.status;
  x.lastActivityAt = t0 + c.lastActivity;
  (void)processes.check({}, hooked, t0);
  // Lines stamped after the watch started are read as they come.
  if (c.lastActivity > 0) write(processes, x, t0 + c.lastActivity, t0 + c.lastActivity);
  (void)processes.match({x}, t0 + 12);
  ASSERT_EQ(machine.tablesRead, 1);
  if (c.lastActivityLater != c.lastActivity) write(processes, x, t0 + c.lastActivityLater, t0 + c.lastActivityLater);
  (void)processes.match({x}, t0 + 20);
  EXPECT_EQ(machine.tablesRead, c.looks ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    SessionProcesses, SeekingProcessTest,
    ::testing::ValuesIn(std::vector<SeekCase>{
        SeekCase{"IdleAndQuiet", AgentKind::codex, SessionStatus::idle, -100, -100, 0, false},
        SeekCase{"IdleAndWrittenSince", AgentKind::codex, SessionStatus::idle, -100, 15, 0, true},
        SeekCase{"IdleAndWrittenAMomentAgo", AgentKind::codex, SessionStatus::idle, 11, 11, 0, true},
        SeekCase{"WorkingAndQuiet", AgentKind::codex, SessionStatus::working, -100, -100, 0, true, true},
        SeekCase{"WaitingAndQuiet", AgentKind::codex, SessionStatus::waitingForUser, -100, -100, 0, true, true},
        SeekCase{"EndedAndWrittenSince", AgentKind::codex, SessionStatus::ended, -100, 15, 0, false},
        SeekCase{"TiedAndWrittenSince", AgentKind::codex, SessionStatus::working, -100, 15, 1, false, false, true},
        // Tied by a guess: the run that wrote holds its rollout now, and may
        // let go of it before the next look.
        SeekCase{"TiedByAGuessAndWrittenSince", AgentKind::codex, SessionStatus::working, -100, 15, 1, true},
        SeekCase{"AmbiguousAndQuiet", AgentKind::codex, SessionStatus::working, -100, -100, 2, false},
        SeekCase{"AmbiguousAndWrittenSince", AgentKind::codex, SessionStatus::working, -100, 15, 2, true},
        SeekCase{"AnAgentInsideAnApplication", AgentKind::cursor, SessionStatus::working, -100, 15, 0, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the watch knew of the run before: nothing, its process, or its
// process as the hooks reported it.
enum class FirstRun { unseen, tied, reported };

struct FollowUpCase {
  const char* name;
  double phase;    // seconds after the last check that the new run's first line is read
  FirstRun first;
};

void PrintTo(const FollowUpCase& c, std::ostream* out) { *out << c.name; }

class FollowUpRunTest : public ::testing::TestWithParam<FollowUpCase> {};

// A run that continues a session moments after the one before it (`codex
// exec resume --last` right after `codex exec`) is tied in the pass that
// reads its first line, whatever the phase of the two-second checks, and
// the session is not ended for the run that went before it. Where the
// hooks reported the run before, the new run's report may come only after
// its first line: the old one names a process that went. When the new run
// quits in turn, the session is gone.
TEST_P(FollowUpRunTest, AContinuedRunIsTiedInThePassThatReadsItsFirstLine) {
  const FollowUpCase& c = GetParam();
  FakeMachine machine;
  if (c.first != FirstRun::unseen) {
    machine.table = codexIn("/w/x", 31);
    machine.running = {31};
  }
  std::vector<LifecycleReport> reports;
  if (c.first == FirstRun::reported) reports = {report(AgentKind::codex, "x", ProcessReference::started(31, t0 - 60))};
  const std::set<AgentKind> enabled = {AgentKind::codex};
  SessionProcesses processes(machine.probes());
  auto x = session("codex:x", AgentKind::codex, "/w/x");
  x.lastActivityAt = t0 - 1;  // the first run's last line, just before the watch's first look
  x.status = SessionStatus::idle;
  EXPECT_FALSE(processes.check(reports, enabled, t0));
  (void)processes.match({x}, t0);
  ASSERT_EQ(processes.ties().contains("codex:x"), c.first != FirstRun::unseen);
  // The first run exits; the watch looks on as it does every two seconds.
  machine.table = {};
  machine.running = {};
  (void)processes.match({x}, t0 + 2);
  ASSERT_TRUE(processes.gone().empty());

  // The new run holds the rollout from its start, as `codex exec resume` does.
  machine.table = ProcessTable{{runningProcess(32, 1, "codex", {"codex", "exec", "resume", "--last"},
                                               std::string("/w/x"), t0 + 2 + c.phase - 0.2)},
                               {}};
  machine.running = {32};
  machine.held = {{32, {rolloutOf(x.id)}}};
  x.status = SessionStatus::working;
  write(processes, x, t0 + 2 + c.phase, t0 + 2 + c.phase);
  (void)processes.match({x}, t0 + 2 + c.phase);
  EXPECT_EQ(processes.ties(),
            (std::map<std::string, AgentProcessMatcher::Match>{
                {"codex:x", AgentProcessMatcher::Match{ProcessReference::started(32, t0 + 2 + c.phase - 0.2), false}}}));
  // The run that went before is no reason to end the one working now.
  EXPECT_FALSE(processes.check(reports, enabled, t0 + 4 + c.phase));
  EXPECT_TRUE(processes.gone().empty());
  EXPECT_EQ(processes.ties().at("codex:x").process, ProcessReference::started(32, t0 + 2 + c.phase - 0.2));

  // The new run quits before its report comes: what went is the run the
  // session is tied to, whatever the old report named.
  machine.table = {};
  machine.running = {};
  EXPECT_TRUE(processes.check(reports, enabled, t0 + 6 + c.phase));
  EXPECT_EQ(processes.gone(), std::set<std::string>{"codex:x"});
}

// The Codex session `codex:x`, idle, tied as of t0 + 1 to run 31, which
// works in `folder` and holds its rollout.
struct TiedToAHoldingRun {
  explicit TiedToAHoldingRun(const std::string& folder) {
    machine.table = codexIn(folder, 31);
    machine.running = {31};
    machine.held = {{31, {rollout}}};
    x.status = SessionStatus::idle;
    (void)processes.check({}, hooked, t0);
    write(processes, x, t0 + 0.5, t0 + 0.5);
    (void)processes.match({x}, t0 + 1);
  }

  const std::string rollout = "/home/u/.codex/sessions/rollout-2026-12-15T06-00-00-x.jsonl";
  FakeMachine machine;
  SessionProcesses processes{machine.probes()};
  AgentSession x = session("codex:x", AgentKind::codex, project);
};

// `codex exec resume --last` started the moment the run before it exited,
// holding the rollout before it wrote a line: the check that finds the
// first run gone ties the session to the new one, and it is never gone.
// A new run that holds nothing of it does not keep it from ending.
TEST(SessionProcesses, ARunAlreadyHoldingTheTranscriptWhenTheFirstGoesTakesItsPlace) {
  for (const bool holds : {true, false}) {
    SCOPED_TRACE(holds ? "holding the rollout" : "holding nothing");
    TiedToAHoldingRun tied("/tmp/elsewhere");
    auto& [rollout, machine, processes, x] = tied;
    ASSERT_TRUE(processes.ties().contains("codex:x"));

    machine.table =
        ProcessTable{{runningProcess(32, 1, "codex", {"codex", "exec", "resume", "--last"}, std::string("/tmp/elsewhere"),
                                     t0 + 1.5)},
                     {}};
    machine.running = {32};
    machine.held.clear();
    if (holds) machine.held = {{32, {rollout}}};
    (void)processes.check({}, hooked, t0 + 2);
    EXPECT_EQ(processes.gone().empty(), holds);
    (void)processes.match({x}, t0 + 2);
    if (holds) {
      EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                      {"codex:x", AgentProcessMatcher::Match{ProcessReference::started(32, t0 + 1.5), false}}}));
    }
  }
}

// `codex exec resume --last` started in the session's folder as the run
// before it exits may not hold the rollout yet when a check finds that run
// gone (it opens it half a second in): the session is not ended for it, and
// the check once the new run could hold it decides. Taking hold, the new
// run is the session's, which never ended; holding nothing, it is another's
// (or none), and the session is gone once it had the time to.
TEST(SessionProcesses, ARunTakingHoldOfTheTranscriptAMomentAfterTheFirstGoesTakesItsPlace) {
  enum class Then { takesHold, holdsNothing, anotherComes, holdsNothingReported };
  for (const Then then : {Then::takesHold, Then::holdsNothing, Then::anotherComes, Then::holdsNothingReported}) {
    const bool takesHold = then == Then::takesHold;
    SCOPED_TRACE(takesHold                        ? "taking hold of the rollout"
                 : then == Then::holdsNothing     ? "holding nothing"
                 : then == Then::anotherComes     ? "holding nothing, and another agent starting there"
                                                  : "holding nothing, the first run named by the hooks");
    TiedToAHoldingRun tied(project);
    auto& [rollout, machine, processes, x] = tied;
    ASSERT_TRUE(processes.ties().contains("codex:x"));
    // Where the hooks named the run that went, a check looks at it no more.
    std::vector<LifecycleReport> reports;
    if (then == Then::holdsNothingReported) {
      reports = {report(AgentKind::codex, "x", ProcessReference::started(31, t0 - 60))};
    }
    const std::set<AgentKind> enabled = {AgentKind::codex};

    // The first run exits at +1.7, the new one starts at +1.8 and holds
    // nothing yet at the check at +2, nor at the match right after.
    const auto next = ProcessReference::started(32, t0 + 1.8);
    machine.table = ProcessTable{
        {runningProcess(32, 1, "codex", {"codex", "exec", "resume", "--last"}, project, t0 + 1.8)}, {}};
    machine.running = {32};
    machine.held.clear();
    EXPECT_FALSE(processes.check(reports, enabled, t0 + 2));
    (void)processes.match({x}, t0 + 2);
    EXPECT_TRUE(processes.gone().empty());

    if (takesHold) machine.held = {{32, {rollout}}};
    (void)processes.check(reports, enabled, t0 + 4);
    (void)processes.match({x}, t0 + 4);
    if (takesHold) {
      EXPECT_TRUE(processes.gone().empty());
      EXPECT_EQ(processes.ties(),
                (std::map<std::string, AgentProcessMatcher::Match>{{"codex:x", AgentProcessMatcher::Match{next, false}}}));
      continue;
    }
    // Still young enough to take hold at +4: the session waits for it…
    EXPECT_TRUE(processes.gone().empty());
    // …no longer than that, whatever else starts there since.
    if (then == Then::anotherComes) {
      machine.table.processes.push_back(runningProcess(33, 1, "codex", {"codex"}, project, t0 + 5.5));
      machine.running.insert(33);
    }
    (void)processes.check(reports, enabled, t0 + 6);
    (void)processes.match({x}, t0 + 6);
    EXPECT_EQ(processes.gone(), std::set<std::string>{"codex:x"});
    EXPECT_FALSE(processes.ties().contains("codex:x"));
  }
}

INSTANTIATE_TEST_SUITE_P(SessionProcesses, FollowUpRunTest,
                         ::testing::ValuesIn(std::vector<FollowUpCase>{
                             FollowUpCase{"RightAfterACheck", 0.05, FirstRun::unseen},
                             FollowUpCase{"HalfASecondIn", 0.5, FirstRun::unseen},
                             FollowUpCase{"ASecondIn", 1.0, FirstRun::unseen},
                             FollowUpCase{"JustBeforeTheNextCheck", 1.95, FirstRun::unseen},
                             FollowUpCase{"AfterATiedRunRightAfterACheck", 0.05, FirstRun::tied},
                             FollowUpCase{"AfterATiedRunASecondIn", 1.0, FirstRun::tied},
                             FollowUpCase{"AfterAReportedRunRightAfterACheck", 0.05, FirstRun::reported},
                             FollowUpCase{"AfterAReportedRunASecondIn", 1.0, FirstRun::reported}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LostRunCase {
  const char* name;
  AgentKind kind;
  SessionStatus status;
  std::vector<RunningProcess> processes;  // listed from the session's new line on
  bool writtenWhileWatched;
  bool gone;
};

void PrintTo(const LostRunCase& c, std::ostream* out) { *out << c.name; }

class LostRunTest : public ::testing::TestWithParam<LostRunCase> {};

// A session its agent wrote to while watched, tied to no process, with no
// agent that could be its run five seconds after its last line has lost
// its run: it is gone from then, and a later line brings it back. An agent
// counts where its command line names the session or its folder, else
// where it works: the session's folder, or one above or below it inside
// the project, never the home folder or the root.
TEST_P(LostRunTest, ASessionWrittenWhileWatchedWithNoRunLeftInItsFolderIsGone) {
  const LostRunCase& c = GetParam();
  FakeMachine machine;
  SessionProcesses processes(machine.probes());
  const std::string id = c.kind == AgentKind::cursor ? "cursor:x" : "codex:x";
  auto x = session(id, c.kind, project);
  x.status = SessionStatus::idle;
  x.lastActivityAt = t0 - 100;
  EXPECT_FALSE(processes.check({}, hooked, t0));
  (void)processes.match({x}, t0);

  // A line the watch reads, written by a run it never sees listed (or,
  // for the case that is not written while watched, none).
  const Time line = t0 + 3;
  machine.table.processes = c.processes;
  for (const RunningProcess& process : c.processes) machine.running.insert(process.pid);
  if (c.writtenWhileWatched) {
    x.status = c.status;
    write(processes, x, line, line);
  }
  (void)processes.match({x}, line + 0.1);
  EXPECT_TRUE(processes.gone().empty());
  (void)processes.check({}, hooked, line + 4.9);
  (void)processes.match({x}, line + 4.9);
  EXPECT_TRUE(processes.gone().empty()) << "before five seconds";
  const int tablesBefore = machine.tablesRead;
  (void)processes.check({}, hooked, line + 5.2);
  (void)processes.match({x}, line + 5.2);
  EXPECT_EQ(processes.gone().contains(id), c.gone);
  if (c.gone) {
    // Judged at the first pass past the five seconds, not at the next check.
    EXPECT_EQ(machine.tablesRead, tablesBefore + 1);
    EXPECT_TRUE(processes.ties().empty());
    // A line read with no agent there brings nothing back.
    write(processes, x, line + 10, line + 10);
    EXPECT_TRUE(processes.gone().contains(id));
    EXPECT_TRUE(processes.takeContinued().empty());
    // Another run writes to it, holding its rollout: it is back, and tied
    // in the same pass.
    machine.table = codexIn(project, 33);
    machine.running = {33};
    machine.held = {{33, {rolloutOf(id)}}};
    write(processes, x, line + 20, line + 20);
    EXPECT_TRUE(processes.gone().empty());
    EXPECT_EQ(processes.takeContinued(), std::set<std::string>{id});
    (void)processes.match({x}, line + 20);
    EXPECT_TRUE(processes.ties().contains(id));
  }
  // Quiet from then on, it stays as it is.
  (void)processes.check({}, hooked, line + 25);
  (void)processes.match({x}, line + 25);
  (void)processes.check({}, hooked, line + 40);
  (void)processes.match({x}, line + 40);
  EXPECT_TRUE(processes.gone().empty());
}

// A Codex started after the session's new line cannot have written it:
// it is never tied, yet it is an agent in the folder.
const std::vector<RunningProcess> laterCodexInFolder = {
    runningProcess(41, 1, "codex", {"codex"}, project, t0 + 3.5)};

// A Codex listed from the session's new line on, started a moment before
// it, with this command line and working in `folder`.
std::vector<RunningProcess> codexRun(const std::string& folder, std::vector<std::string> arguments = {"codex"}) {
  return {runningProcess(41, 1, "codex", std::move(arguments), folder, t0 + 2.5)};
}

INSTANTIATE_TEST_SUITE_P(
    SessionProcesses, LostRunTest,
    ::testing::ValuesIn(std::vector<LostRunCase>{
        LostRunCase{"WorkingWithNoAgent", AgentKind::codex, SessionStatus::working, {}, true, true},
        LostRunCase{"IdleWithNoAgent", AgentKind::codex, SessionStatus::idle, {}, true, true},
        LostRunCase{"WaitingWithNoAgent", AgentKind::codex, SessionStatus::waitingForUser, {}, true, true},
        LostRunCase{"AgentInAnotherFolder", AgentKind::codex, SessionStatus::working,
                    {runningProcess(41, 1, "codex", {"codex"}, std::string("/home/u/other"), t0 - 600)}, true, true},
        LostRunCase{"AnotherKindsAgentInItsFolder", AgentKind::codex, SessionStatus::working,
                    {runningProcess(42, 1, "pi", {"pi"}, project, t0 - 600)}, true, true},
        LostRunCase{"ABystanderInTheRoot", AgentKind::codex, SessionStatus::working, codexRun("/"), true, true},
        LostRunCase{"ABystanderInTheHomeFolder", AgentKind::codex, SessionStatus::working, codexRun("/home/u"), true,
                    true},
        LostRunCase{"AnAgentInItsFolderWorkingOnAnother", AgentKind::codex, SessionStatus::working,
                    codexRun(project, {"codex", "exec", "-C", "/home/u/other"}), true, true},
        LostRunCase{"AnAgentBelowItsFolder", AgentKind::codex, SessionStatus::working, codexRun(project + "/web"),
                    true, false},
        LostRunCase{"AnAgentStartedElsewhereNamingItsFolder", AgentKind::codex, SessionStatus::working,
                    codexRun("/tmp", {"codex", "exec", "-C", project}), true, false},
        LostRunCase{"AnAgentStartedElsewhereNamingItsFolderRelatively", AgentKind::codex, SessionStatus::working,
                    codexRun("/home/u/other", {"codex", "exec", "--cd=../shop/./api"}), true, false},
        LostRunCase{"AnAgentStartedElsewhereNamingTheSession", AgentKind::codex, SessionStatus::working,
                    codexRun("/", {"codex", "exec", "resume", "x"}), true, false},
        LostRunCase{"AnUntiedAgentInItsFolder", AgentKind::codex, SessionStatus::working, laterCodexInFolder, true,
                    false},
        LostRunCase{"AnAgentAboveItsFolder", AgentKind::codex, SessionStatus::working,
                    {runningProcess(41, 1, "codex", {"codex"}, std::string("/home/u/shop"), t0 + 3.5)}, true, false},
        LostRunCase{"TwoAgentsInItsFolder", AgentKind::codex, SessionStatus::working,
                    {runningProcess(41, 1, "codex", {"codex"}, project, t0 - 600),
                     runningProcess(42, 1, "codex", {"codex"}, project, t0 - 500)},
                    true, false},
        LostRunCase{"EndedByItsAgent", AgentKind::codex, SessionStatus::ended, {}, true, false},
        LostRunCase{"QuietSinceBeforeTheWatch", AgentKind::codex, SessionStatus::idle, {}, false, false},
        LostRunCase{"AnAgentInsideAnApplication", AgentKind::cursor, SessionStatus::working, {}, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two sessions in one folder, a run each. What a run holds says whose it
// is: a Codex holds its rollout open while it runs. A killed run then ends
// its own session, never the other, whether that one is mid-turn or idle,
// written to last or first, while watched and across a restart. Where the
// runs hold nothing (pi), nothing tells them apart: neither session ends
// while an agent that could be its run is there, and both end once none is.
struct TwoRunsCase {
  const char* name;
  bool holdsItsTranscript;  // as `codex exec` holds its rollout, Claude Code its tasks' folder
  AgentKind kind;           // of the runs that hold something: Codex or Claude Code
  bool killsFirst;      // the run of the first session is killed, else the second's
  bool firstMidTurn;    // the first session is mid-turn, else idle
  bool firstWrittenLast;
};

void PrintTo(const TwoRunsCase& c, std::ostream* out) { *out << c.name; }

class TwoRunsInOneFolderTest : public ::testing::TestWithParam<TwoRunsCase> {};

TEST_P(TwoRunsInOneFolderTest, AKilledRunEndsItsOwnSessionNeverTheOther) {
  const TwoRunsCase& c = GetParam();
  const AgentKind kind = c.holdsItsTranscript ? c.kind : AgentKind::pi;
  const bool claude = kind == AgentKind::claudeCode;
  const char* program = !c.holdsItsTranscript ? "pi" : claude ? "claude" : "codex";
  const std::string prefix = !c.holdsItsTranscript ? "pi:" : claude ? "claude-code:" : "codex:";
  const std::string aID = prefix + "019b0c1d-aaaa";
  const std::string bID = prefix + "019b0c1d-bbbb";
  const RunningProcess aRun = runningProcess(31, 1, program, {program}, project, t0 - 60);
  const RunningProcess bRun = runningProcess(32, 1, program, {program}, project, t0 - 50);
  FakeMachine machine;
  const auto runs = [&](std::vector<RunningProcess> processes) {
    machine.table = ProcessTable{processes, {}};
    machine.running.clear();
    machine.held.clear();
    for (const RunningProcess& process : processes) {
      machine.running.insert(process.pid);
      if (!c.holdsItsTranscript) continue;
      const std::string native = nativeSessionID(process.pid == 31 ? aID : bID);
      // The shapes the agents hold, as seen running them.
      machine.held[process.pid] = {
          "/dev/null",
          claude ? "/tmp/claude-1000/-home-u-shop-api/" + native + "/tasks"
                 : "/home/u/.codex/sessions/2026/12/15/rollout-2026-12-15T06-00-00-" + native + ".jsonl",
          claude ? "/home/u/.claude/history.jsonl" : "/home/u/.codex/thread-writer-locks/" + native + ".lock"};
    }
  };
  runs({aRun, bRun});
  auto a = session(aID, kind, project);
  auto b = session(bID, kind, project);
  a.status = c.firstMidTurn ? SessionStatus::working : SessionStatus::idle;
  b.status = SessionStatus::idle;
  a.lastActivityAt = c.firstWrittenLast ? t0 - 5 : t0 - 10;
  b.lastActivityAt = c.firstWrittenLast ? t0 - 10 : t0 - 5;
  const ProcessReference aProcess = ProcessReference::started(31, t0 - 60);
  const ProcessReference bProcess = ProcessReference::started(32, t0 - 50);
  const ProcessReference survivor = c.killsFirst ? bProcess : aProcess;
  const std::string& victimID = c.killsFirst ? aID : bID;
  const std::string& survivorID = c.killsFirst ? bID : aID;
  // What the survivor's session is tied to: its own run where the runs say
  // whose they are, else nothing sure.
  const auto survivorTie = [&](const SessionProcesses& processes) {
    const auto ties = processes.ties();
    const auto found = ties.find(survivorID);
    return found == ties.end() ? std::optional<AgentProcessMatcher::Match>{} : std::optional(found->second);
  };

  {
    SessionProcesses processes(machine.probes());
    (void)processes.check({}, hooked, t0);
    (void)processes.match({a, b}, t0);
    if (c.holdsItsTranscript) {
      EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                      {aID, AgentProcessMatcher::Match{aProcess, false}},
                                      {bID, AgentProcessMatcher::Match{bProcess, false}}}));
    }
    // Both written to while watched, in the order the case gives.
    write(processes, c.firstWrittenLast ? b : a, t0 + 1, t0 + 1);
    write(processes, c.firstWrittenLast ? a : b, t0 + 1.5, t0 + 1.5);
    runs({c.killsFirst ? bRun : aRun});
    for (Time at = t0 + 2; at <= t0 + 40; at += 2) {
      (void)processes.check({}, hooked, at);
      (void)processes.match({a, b}, at);
      if (c.holdsItsTranscript && at >= t0 + 4) {
        ASSERT_EQ(processes.gone(), std::set<std::string>{victimID}) << "at t0 + " << at - t0;
        ASSERT_EQ(survivorTie(processes), AgentProcessMatcher::Match(survivor, false)) << "at t0 + " << at - t0;
      }
      if (!c.holdsItsTranscript) {
        ASSERT_TRUE(processes.gone().empty()) << "at t0 + " << at - t0;
      }
    }
  }

  // A watch started afterwards sees the same, from what the first one kept.
  SessionProcesses later(machine.probes());
  (void)later.check({}, hooked, t0 + 50);
  if (c.holdsItsTranscript) (c.killsFirst ? a : b).status = SessionStatus::ended;
  (void)later.match({a, b}, t0 + 50);
  if (c.holdsItsTranscript) {
    EXPECT_EQ(later.gone(), std::set<std::string>{victimID});
    EXPECT_EQ(survivorTie(later), AgentProcessMatcher::Match(survivor, false));
  } else {
    EXPECT_TRUE(later.gone().empty());
  }

  // Both are written to again, and the other run goes too: with no agent
  // left, both have lost their run. A line of the run that went brings
  // its session back no more than the survivor's run does.
  write(later, a, t0 + 50.5, t0 + 50.5);
  write(later, b, t0 + 50.6, t0 + 50.6);
  if (c.holdsItsTranscript) {
    EXPECT_EQ(later.gone(), std::set<std::string>{victimID});
    EXPECT_TRUE(later.takeContinued().empty());
  }
  runs({});
  for (Time at = t0 + 52; at <= t0 + 90; at += 2) {
    (void)later.check({}, hooked, at);
    (void)later.match({a, b}, at);
  }
  EXPECT_EQ(later.gone(), (std::set<std::string>{aID, bID}));
}

INSTANTIATE_TEST_SUITE_P(
    SessionProcesses, TwoRunsInOneFolderTest,
    ::testing::ValuesIn(std::vector<TwoRunsCase>{
        TwoRunsCase{"HeldKillMidTurn", true, AgentKind::codex, true, true, true},
        TwoRunsCase{"HeldKillIdleWrittenLast", true, AgentKind::codex, true, false, true},
        TwoRunsCase{"HeldKillIdleWrittenFirst", true, AgentKind::codex, true, false, false},
        TwoRunsCase{"HeldKillTheOtherOfMidTurn", true, AgentKind::codex, false, true, true},
        TwoRunsCase{"HeldKillTheOtherWrittenFirst", true, AgentKind::codex, false, false, true},
        TwoRunsCase{"HeldKillTheOtherWrittenLast", true, AgentKind::codex, false, false, false},
        TwoRunsCase{"ClaudeTasksHeldKillMidTurn", true, AgentKind::claudeCode, true, true, true},
        TwoRunsCase{"ClaudeTasksHeldKillIdleWrittenFirst", true, AgentKind::claudeCode, true, false,
                    false},
        TwoRunsCase{"NothingHeldKillMidTurn", false, AgentKind::pi, true, true, true},
        TwoRunsCase{"NothingHeldKillIdleWrittenLast", false, AgentKind::pi, true, false, true},
        TwoRunsCase{"NothingHeldKillIdleWrittenFirst", false, AgentKind::pi, true, false, false},
        TwoRunsCase{"NothingHeldKillTheOtherOfMidTurn", false, AgentKind::pi, false, true, true},
        TwoRunsCase{"NothingHeldKillTheOtherWrittenFirst", false, AgentKind::pi, false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Codex's background server holds the rollouts of every window it serves
// and lives on after them: it is no run, and keeps nothing alive. A
// window's session ends when the window goes, however long the server
// holds its rollout after.
TEST(SessionProcesses, ABackgroundServerIsNoRunAndKeepsNothingAlive) {
  FakeMachine machine;
  const RunningProcess window = runningProcess(30, 1, "codex", {"codex"}, project, t0 - 60);
  const auto server = [](int32_t parent) {
    return runningProcess(31, parent, "codex", {"codex", "app-server"}, std::string("/"), t0 - 59);
  };
  machine.table = ProcessTable{{window, server(30)}, {}};
  machine.running = {30, 31};
  machine.held = {{31, {rolloutOf("codex:x")}}};
  SessionProcesses processes(machine.probes());
  auto x = session("codex:x", AgentKind::codex, project);
  (void)processes.check({}, hooked, t0);
  write(processes, x, t0 + 0.5, t0 + 0.5);
  (void)processes.match({x}, t0 + 1);
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"codex:x", AgentProcessMatcher::Match{ProcessReference::started(30, t0 - 60), false}}}));

  // The window quits; its server lives on, holding the rollout.
  machine.table = ProcessTable{{server(1)}, {}};
  machine.running = {31};
  x.status = SessionStatus::idle;
  (void)processes.check({}, hooked, t0 + 2);
  EXPECT_EQ(processes.gone(), std::set<std::string>{"codex:x"});
  for (Time at = t0 + 4; at < t0 + 40; at += 2) {
    (void)processes.check({}, hooked, at);
    (void)processes.match({x}, at);
    ASSERT_EQ(processes.gone(), std::set<std::string>{"codex:x"}) << "at t0 + " << at - t0;
  }
  EXPECT_EQ(machine.runsKept(), (MatchedProcesses::Known{{"codex:x", went(ProcessReference::started(30, t0 - 60))}}));

  // A session whose only holder is a server with no window is no one's.
  FakeMachine alone;
  alone.table = ProcessTable{{server(1)}, {}};
  alone.running = {31};
  alone.held = {{31, {rolloutOf("codex:y")}}};
  SessionProcesses later(alone.probes());
  auto y = session("codex:y", AgentKind::codex, project);
  (void)later.check({}, hooked, t0);
  write(later, y, t0 + 0.5, t0 + 0.5);
  (void)later.match({y}, t0 + 1);
  EXPECT_TRUE(later.ties().empty());
  for (Time at = t0 + 2; at < t0 + 10; at += 2) {
    (void)later.check({}, hooked, at);
    (void)later.match({y}, at);
  }
  EXPECT_EQ(later.gone(), std::set<std::string>{"codex:y"});
}

// A run started in another folder that names the session's folder as the
// one it works in (`codex exec -C <folder>`) is tied to that session, so
// the room names its guardian; the session whose folder it was started in
// is not tied to it.
TEST(SessionProcesses, ARunStartedElsewhereIsTiedToTheSessionWhoseFolderItNames) {
  FakeMachine machine;
  machine.table = ProcessTable{
      {runningProcess(31, 1, "codex", {"codex", "exec", "-C", project, "hello"}, std::string("/srv/a/b"), t0 - 60)}, {}};
  machine.running = {31};
  SessionProcesses processes(machine.probes());
  const auto x = session("codex:x", AgentKind::codex, project);
  auto z = session("codex:z", AgentKind::codex, "/srv/a/b");
  z.status = SessionStatus::idle;
  EXPECT_FALSE(processes.check({}, hooked, t0));
  EXPECT_TRUE(processes.match({x, z}, t0));
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"codex:x", AgentProcessMatcher::Match{ProcessReference::started(31, t0 - 60), false}}}));
  machine.table = {};
  machine.running = {};
  EXPECT_TRUE(processes.check({}, hooked, t0 + 2));
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"codex:x"}));
}

struct EndedRunCase {
  const char* name;
  bool tied;               // the watch tied the run that writes the last line
  bool exitsBeforeReading;  // it exits before the watch reads that line, else after
};

void PrintTo(const EndedRunCase& c, std::ostream* out) { *out << c.name; }

class EndedRunTest : public ::testing::TestWithParam<EndedRunCase> {};

// A run writes its last line and exits, in either order with the watch's
// reading of that line. The session is gone from then, and stays gone for
// as long as nothing else writes to it (the host shows it ended and brings
// back only a session still gone); a later run that continues it brings
// it back, is tied to it in that same match, and ends it when it goes.
TEST_P(EndedRunTest, ASessionWhoseRunEndedStaysGoneUntilAnotherRunContinuesIt) {
  const EndedRunCase& c = GetParam();
  FakeMachine machine;
  // Untied: a run the watch cannot place (pi's `--session` from another
  // folder, whose command line it overwrites with its name).
  machine.table = c.tied ? codexIn(project, 31)
                         : ProcessTable{{runningProcess(31, 1, "codex", {"codex"}, std::string("/tmp"), t0 - 60)}, {}};
  machine.running = {31};
  SessionProcesses processes(machine.probes());
  auto x = session("codex:x", AgentKind::codex, project);
  x.lastActivityAt = t0 - 1;
  EXPECT_FALSE(processes.check({}, hooked, t0));
  (void)processes.match({x}, t0);
  ASSERT_EQ(processes.ties().contains("codex:x"), c.tied);

  const auto exits = [&] {
    machine.table = {};
    machine.running = {};
  };
  x.status = SessionStatus::idle;  // the turn's end, its last line
  if (c.exitsBeforeReading) exits();
  write(processes, x, t0 + 1, t0 + 1.1);
  (void)processes.match({x}, t0 + 1.1);
  if (!c.exitsBeforeReading) exits();
  for (const Time at : {t0 + 2.0, t0 + 4.0, t0 + 6.0, t0 + 8.0}) {
    (void)processes.check({}, hooked, at);
    (void)processes.match({x}, at);
  }
  ASSERT_EQ(processes.gone(), (std::set<std::string>{"codex:x"}));
  // Shown as ended from then on: gone however long it stays quiet.
  x.status = SessionStatus::ended;
  for (const Time at : {t0 + 10.0, t0 + 12.0, t0 + 40.0, t0 + 80.0}) {
    (void)processes.check({}, hooked, at);
    (void)processes.match({x}, at);
    EXPECT_EQ(processes.gone(), (std::set<std::string>{"codex:x"})) << "at t0 + " << at - t0;
  }
  // A tied run's process stays kept, for a watch started later.
  if (c.tied) {
    EXPECT_EQ(machine.runsKept(), (MatchedProcesses::Known{{"codex:x", went(ProcessReference::started(31, t0 - 60))}}));
  }

  machine.table = ProcessTable{{runningProcess(32, 1, "codex", {"codex", "exec", "resume", "--last"}, project, t0 + 89)}, {}};
  machine.running = {32};
  machine.held = {{32, {rolloutOf(x.id)}}};
  x.status = SessionStatus::working;
  write(processes, x, t0 + 90, t0 + 90.1);
  EXPECT_EQ(processes.takeContinued(), std::set<std::string>{"codex:x"});
  (void)processes.match({x}, t0 + 90.1);
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"codex:x", AgentProcessMatcher::Match{ProcessReference::started(32, t0 + 89), false}}}));
  EXPECT_TRUE(processes.gone().empty());
  (void)processes.check({}, hooked, t0 + 92);
  EXPECT_TRUE(processes.gone().empty());
  machine.table = {};
  machine.running = {};
  EXPECT_TRUE(processes.check({}, hooked, t0 + 94));
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"codex:x"}));
}

INSTANTIATE_TEST_SUITE_P(SessionProcesses, EndedRunTest,
                         ::testing::ValuesIn(std::vector<EndedRunCase>{
                             EndedRunCase{"TiedRunExitsBeforeItsLastLineIsRead", true, true},
                             EndedRunCase{"TiedRunExitsAfterItsLastLineIsRead", true, false},
                             EndedRunCase{"UntiedRunExitsBeforeItsLastLineIsRead", false, true},
                             EndedRunCase{"UntiedRunExitsAfterItsLastLineIsRead", false, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A watch started moments after a session's run was killed mid-turn never
// shows it working: whether an earlier watch tied the run (even one that
// went as its last line was read) or none did, it is gone at its first
// match.
TEST(SessionProcesses, AWatchStartedJustAfterARunWasKilledShowsItsSessionGone) {
  for (const bool wentAsItsLastLineWasRead : {false, true}) {
    SCOPED_TRACE(wentAsItsLastLineWasRead ? "went as its last line was read" : "killed while no watch ran");
    FakeMachine machine;
    machine.table = codexIn(project, 31);
    machine.running = {31};
    auto x = session("codex:x", AgentKind::codex, project);
    x.lastActivityAt = t0 - 1;
    {
      SessionProcesses first(machine.probes());
      (void)first.check({}, hooked, t0);
      (void)first.match({x}, t0);
      if (wentAsItsLastLineWasRead) {
        machine.table = {};
        machine.running = {};
        write(first, x, t0 + 1, t0 + 1.1);
        (void)first.match({x}, t0 + 1.1);
        ASSERT_EQ(first.gone(), (std::set<std::string>{"codex:x"}));
      }
    }
    machine.table = {};
    machine.running = {};
    SessionProcesses later(machine.probes());
    (void)later.check({}, hooked, x.lastActivityAt + 1.5);
    (void)later.match({x}, x.lastActivityAt + 1.5);
    EXPECT_EQ(later.gone(), (std::set<std::string>{"codex:x"}));
  }

  FakeMachine machine;
  SessionProcesses later(machine.probes());
  auto x = session("codex:x", AgentKind::codex, project);
  x.lastActivityAt = t0 - 1.5;
  (void)later.check({}, hooked, t0);
  (void)later.match({x}, t0);
  EXPECT_EQ(later.gone(), (std::set<std::string>{"codex:x"})) << "never tied";
}

// Several agents could be its run: that is told, none of them is missed
// when it quits, and the check looks at them only to match again, at
// once, when one of them has gone.
TEST(SessionProcesses, AnAmbiguousMatchIsToldAndMissesNothing) {
  FakeMachine machine;
  machine.table = codexIn("/w/x", 31);
  machine.table.processes.push_back(runningProcess(32, 1, "codex", {"codex"}, std::string("/w/x"), t0 - 50));
  machine.running = {31, 32};
  SessionProcesses processes(machine.probes());
  const auto x = session("codex:x", AgentKind::codex, "/w/x");
  EXPECT_TRUE(processes.match({x}, t0));
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"codex:x", AgentProcessMatcher::Match{std::nullopt, true}}}));
  EXPECT_FALSE(processes.check({}, hooked, t0));
  EXPECT_EQ(machine.looked, (std::vector<int32_t>{31, 32}));
  EXPECT_TRUE(processes.gone().empty());
  const int tables = machine.tablesRead;
  EXPECT_FALSE(processes.match({x}, t0 + 1));
  EXPECT_EQ(machine.tablesRead, tables);

  // One quits: the next match comes at once, and ties the one left.
  machine.table = codexIn("/w/x", 31);
  machine.running = {31};
  EXPECT_FALSE(processes.check({}, hooked, t0 + 2));
  EXPECT_TRUE(processes.gone().empty());
  EXPECT_TRUE(processes.match({x}, t0 + 2));
  EXPECT_EQ(machine.tablesRead, tables + 1);
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"codex:x", AgentProcessMatcher::Match{ProcessReference::started(31, t0 - 60), false}}}));
}

// The first run's agent quits; a second run continues the session in the
// same folder. Told so, the watch matches the new process at once, not at
// the next heartbeat, and misses it when it goes in turn.
TEST(SessionProcesses, AContinuedSessionIsMatchedAnewAndMissedWhenItsNewProcessGoes) {
  FakeMachine machine;
  machine.table = codexIn("/w/x", 31);
  machine.running = {31};
  SessionProcesses processes(machine.probes());
  auto x = session("codex:x", AgentKind::codex, "/w/x");
  EXPECT_FALSE(processes.check({}, hooked, t0));
  EXPECT_TRUE(processes.match({x}, t0));
  machine.table = {};
  machine.running = {};
  EXPECT_TRUE(processes.check({}, hooked, t0 + 2));
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"codex:x"}));

  // The second run, started after the first went, writes to the session.
  machine.table = ProcessTable{{runningProcess(32, 1, "codex", {"codex", "exec", "resume", "--last"}, std::string("/w/x"),
                                               t0 + 3)},
                               {}};
  machine.running = {32};
  machine.held = {{32, {rolloutOf(x.id)}}};
  x.status = SessionStatus::working;
  const int tablesBefore = machine.tablesRead;
  EXPECT_TRUE(processes.read({"codex:x"}, false, t0 + 4));
  EXPECT_TRUE(processes.gone().empty());
  EXPECT_EQ(processes.takeContinued(), std::set<std::string>{"codex:x"});
  EXPECT_TRUE(processes.match({x}, t0 + 4.5));
  // A look at the machine for the line, and the match at once.
  EXPECT_EQ(machine.tablesRead, tablesBefore + 2);
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"codex:x", AgentProcessMatcher::Match{ProcessReference::started(32, t0 + 3), false}}}));
  EXPECT_FALSE(processes.check({}, hooked, t0 + 5));
  EXPECT_TRUE(processes.gone().empty());

  machine.table = {};
  machine.running = {};
  EXPECT_TRUE(processes.check({}, hooked, t0 + 7));
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"codex:x"}));
}

// With the hooks, a continued session's old report names the process that
// went until the new run reports: its continuation is not ended again meanwhile.
TEST(SessionProcesses, AContinuedSessionIsNotEndedAgainByItsOldReport) {
  FakeMachine machine;
  SessionProcesses processes(machine.probes());
  const std::vector<LifecycleReport> reports = {report(AgentKind::claudeCode, "a", ProcessReference{11, 1.0e9})};
  EXPECT_TRUE(processes.check(reports, hooked, t0));
  (void)processes.match({session("claude-code:a", AgentKind::claudeCode, "/w/a")}, t0);
  ASSERT_EQ(processes.gone(), (std::set<std::string>{"claude-code:a"}));
  // The process its report names went: it is nobody's run.
  EXPECT_TRUE(processes.ties().empty());
  EXPECT_TRUE(processes.revived({"claude-code:a"}));
  EXPECT_FALSE(processes.check(reports, hooked, t0 + 2));
  EXPECT_FALSE(processes.check(reports, hooked, t0 + 4));
  EXPECT_TRUE(processes.gone().empty());
}

// What one watch matched, the next one knows: a session whose matched
// agent quit while no watch ran is gone as soon as it shows, before it is
// drawn.
TEST(SessionProcesses, AMatchAnEarlierWatchKeptIsMissedWhenItsSessionShows) {
  FakeMachine machine;
  machine.table = codexIn("/w/x", 31);
  machine.running = {31};
  const auto x = session("codex:x", AgentKind::codex, "/w/x");
  {
    SessionProcesses first(machine.probes());
    EXPECT_FALSE(first.check({}, hooked, t0));
    EXPECT_TRUE(first.match({x}, t0));
  }
  EXPECT_EQ(machine.runsKept(), (MatchedProcesses::Known{{"codex:x", {ProcessReference::started(31, t0 - 60), true}}}));
  EXPECT_EQ(machine.keeps, 1);

  machine.table = {};
  machine.running = {};
  SessionProcesses later(machine.probes());
  EXPECT_FALSE(later.check({}, hooked, t0 + 100));
  // Still known while the listeners have not shown the session yet.
  EXPECT_FALSE(later.match({}, t0 + 100));
  EXPECT_FALSE(later.check({}, hooked, t0 + 102));
  EXPECT_EQ(machine.kept.size(), 1U);
  (void)later.match({x}, t0 + 103);
  EXPECT_EQ(later.gone(), (std::set<std::string>{"codex:x"}));
  EXPECT_FALSE(later.check({}, hooked, t0 + 105));
  EXPECT_EQ(later.gone(), (std::set<std::string>{"codex:x"}));
}

// The match of a run that went is kept for as long as its session could
// show again: a watch restarted after its ended row left the table, 150 s
// later or most of an hour later, shows it gone; what is kept goes once
// the session is too old to show at all.
TEST(SessionProcesses, TheMatchOfARunThatWentIsKeptWhileItsSessionCouldShow) {
  for (const double restartAfter : {150.0, 3000.0, 3700.0}) {
    SCOPED_TRACE(restartAfter);
    FakeMachine machine;
    machine.table = codexIn(project, 31);
    machine.running = {31};
    auto x = session("codex:x", AgentKind::codex, project);
    x.status = SessionStatus::idle;
    x.lastActivityAt = t0 - 1;
    const ProcessReference run = ProcessReference::started(31, t0 - 60);
    {
      SessionProcesses first(machine.probes());
      (void)first.check({}, hooked, t0);
      (void)first.match({x}, t0);
      machine.table = {};
      machine.running = {};
      (void)first.check({}, hooked, t0 + 2);
      ASSERT_EQ(first.gone(), std::set<std::string>{"codex:x"});
      // Shown ended for two minutes, then no longer shown; the watch goes
      // on until it stops.
      x.status = SessionStatus::ended;
      (void)first.match({x}, t0 + 2);
      for (Time at = t0 + 4; at < t0 + 122; at += 2) (void)first.match({x}, at);
      for (Time at = t0 + 122; at < t0 + restartAfter; at += 30) (void)first.match({}, at);
      (void)first.match({}, t0 + restartAfter - 0.5);
    }
    if (restartAfter > 3600) {
      EXPECT_TRUE(machine.kept.empty()) << "kept beyond the time its session could show";
      continue;
    }
    EXPECT_EQ(machine.runsKept(), (MatchedProcesses::Known{{"codex:x", went(run)}}));
    // Restarted: the session shows as its transcript left it, idle.
    x.status = SessionStatus::idle;
    SessionProcesses later(machine.probes());
    (void)later.check({}, hooked, t0 + restartAfter);
    (void)later.match({x}, t0 + restartAfter);
    EXPECT_EQ(later.gone(), std::set<std::string>{"codex:x"});
  }
}

// What an earlier watch kept of a session too old to show goes once the
// listeners' first pass is read, rather than be kept on by every watch
// started within the hour: a run that went and a tie to a run, of sessions
// last written over an hour ago or not read at all (quiet for longer than
// the listeners look back). What was kept of a session that could still
// show stays.
TEST(SessionProcesses, WhatWasKeptOfASessionTooOldToShowGoesOnceTheFirstPassIsRead) {
  FakeMachine machine;
  const MatchedProcesses::Kept recent = went(ProcessReference::started(43, t0 - 900));
  machine.kept = {{"codex:old", went(ProcessReference::started(40, t0 - 9000))},
                  {"codex:oldTie", {ProcessReference::started(41, t0 - 9000)}},
                  {"codex:unread", went(ProcessReference::started(42, t0 - 90000))},
                  {"codex:recent", recent}};
  const auto before = machine.kept;
  SessionProcesses processes(machine.probes());
  (void)processes.check({}, hooked, t0);
  (void)processes.match({}, t0);
  (void)processes.match({}, t0 + 40);
  EXPECT_EQ(machine.kept, before) << "forgotten before the listeners' first pass was read";

  const std::vector<AgentActivity> firstPass = {
      AgentActivity{"old-1", "codex:old", t0 - 3800, events::PromptSubmitted{"go"}},
      AgentActivity{"old-2", "codex:old", t0 - 3700, events::TurnCompleted{}},
      AgentActivity{"oldTie-1", "codex:oldTie", t0 - 3700, events::PromptSubmitted{"go"}},
      AgentActivity{"recent-1", "codex:recent", t0 - 800, events::PromptSubmitted{"go"}},
      AgentActivity{"recent-2", "codex:recent", t0 - 600, events::TurnCompleted{}}};
  (void)processes.read(firstPass, 0, firstPass.size(), true, t0 + 41);
  (void)processes.match({}, t0 + 80);
  EXPECT_EQ(machine.runsKept(), (MatchedProcesses::Known{{"codex:recent", recent}}));
  EXPECT_EQ(processes.gone(), std::set<std::string>{"codex:recent"});
}

struct KeptCase {
  const char* name;
  SessionStatus status;
  ProcessReference kept;
  std::vector<RunningProcess> processes;  // besides a pi in the session's folder
  bool gone;
  std::optional<ProcessReference> tie;
  // A new run holds the session's rollout, as a Codex working on it does.
  std::optional<int32_t> holder = std::nullopt;
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

class KeptMatchTest : public ::testing::TestWithParam<KeptCase> {};

// A match an earlier watch kept counts only while its process is still a
// program of that agent, started when the match says; else the session is
// its folder's agent's, and with no agent of its kind there its agent went.
TEST_P(KeptMatchTest, AKeptMatchCountsOnlyWhileItsProcessIsStillThatAgent) {
  const KeptCase& c = GetParam();
  FakeMachine machine;
  machine.kept = {{"codex:x", {c.kept}}};
  machine.table.processes = c.processes;
  machine.table.processes.push_back(runningProcess(42, 1, "pi", {"pi"}, std::string("/w/x"), t0 - 600));
  for (const RunningProcess& process : machine.table.processes) machine.running.insert(process.pid);
  if (c.holder) machine.held = {{*c.holder, {rolloutOf("codex:x")}}};
  SessionProcesses processes(machine.probes());
  auto x = session("codex:x", AgentKind::codex, "/w/x");
  x.status = c.status;
  x.lastActivityAt = t0 + 60;  // after the new run started
  EXPECT_FALSE(processes.check({}, hooked, t0 + 100));
  (void)processes.match({x}, t0 + 100);
  EXPECT_EQ(processes.gone().contains("codex:x"), c.gone);
  std::map<std::string, AgentProcessMatcher::Match> ties;
  if (c.tie) ties.emplace("codex:x", AgentProcessMatcher::Match{*c.tie, false});
  EXPECT_EQ(processes.ties(), ties);
  // What stands is what the liveness checks look at from then on.
  (void)processes.check({}, hooked, t0 + 102);
  EXPECT_EQ(processes.gone().contains("codex:x"), c.gone);
  if (c.tie) {
    EXPECT_EQ(machine.runsKept(), (MatchedProcesses::Known{{"codex:x", {*c.tie}}}));
  }
}

const std::vector<std::string> codexArguments = {"codex"};

INSTANTIATE_TEST_SUITE_P(
    SessionProcesses, KeptMatchTest,
    ::testing::ValuesIn(std::vector<KeptCase>{
        KeptCase{"ItsRunStillRuns", SessionStatus::working, ProcessReference::started(31, t0 - 60),
                 {runningProcess(31, 1, "codex", codexArguments, std::string("/w/x"), t0 - 60)}, false,
                 ProcessReference::started(31, t0 - 60)},
        KeptCase{"ItsRunWentAndANewRunWorksInItsFolder", SessionStatus::working, ProcessReference::started(31, t0 - 60),
                 {runningProcess(32, 1, "codex", codexArguments, std::string("/w/x"), t0 + 50)}, false,
                 ProcessReference::started(32, t0 + 50), 32},
        // A Codex merely working in its folder does not continue a run that went.
        KeptCase{"ItsRunWentAndACodexHoldingNothingWorksInItsFolder", SessionStatus::working,
                 ProcessReference::started(31, t0 - 60),
                 {runningProcess(32, 1, "codex", codexArguments, std::string("/w/x"), t0 + 50)}, true, std::nullopt},
        KeptCase{"ItsRunWentAndNoAgentIsInItsFolder", SessionStatus::idle, ProcessReference::started(31, t0 - 60), {},
                 true, std::nullopt},
        KeptCase{"PidOneIsNoAgent", SessionStatus::working, ProcessReference::started(1, t0 - 9000),
                 {runningProcess(1, 0, "systemd", {"/sbin/init"}, std::string("/"), t0 - 9000)}, true, std::nullopt},
        KeptCase{"PidOneIsNoAgentButOneWorksInItsFolder", SessionStatus::working,
                 ProcessReference::started(1, t0 - 9000),
                 {runningProcess(1, 0, "systemd", {"/sbin/init"}, std::string("/"), t0 - 9000),
                  runningProcess(32, 1, "codex", codexArguments, std::string("/w/x"), t0 + 50)},
                 false, ProcessReference::started(32, t0 + 50), 32},
        KeptCase{"ASleepInItsFolderIsNoAgent", SessionStatus::idle, ProcessReference::started(50, t0 - 60),
                 {runningProcess(50, 1, "sleep", {"sleep", "600"}, std::string("/w/x"), t0 - 60)}, true, std::nullopt},
        KeptCase{"ItsRunWentAndABystanderWorksInTheRoot", SessionStatus::working,
                 ProcessReference::started(31, t0 - 60),
                 {runningProcess(32, 1, "codex", codexArguments, std::string("/"), t0 + 50)}, true, std::nullopt},
        KeptCase{"ItsPidNowAnotherCodexElsewhere", SessionStatus::idle, ProcessReference::started(31, t0 - 60),
                 {runningProcess(31, 1, "codex", codexArguments, std::string("/w/y"), t0 + 20)}, true, std::nullopt},
        KeptCase{"WithoutAStartTime", SessionStatus::idle, ProcessReference{31, std::nullopt},
                 {runningProcess(31, 1, "codex", codexArguments, std::string("/w/y"), t0 - 60)}, true, std::nullopt},
        KeptCase{"ItsProcessIsAnotherKindsAgent", SessionStatus::idle, ProcessReference::started(42, t0 - 600), {},
                 true, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnseenCase {
  const char* name;
  AgentKind kind;
  SessionStatus status;
  double lastActivity;           // seconds after t0 by the agent's clock; the first check is at t0 + 20
  std::optional<std::string> agentIn;  // where a Codex or Claude Code agent of the session's kind runs
  bool gone;
  // Its line came after the listeners' first pass, whatever its stamp.
  bool readAfterFirstPass = false;
};

void PrintTo(const UnseenCase& c, std::ostream* out) { *out << c.name; }

class UnseenAgentTest : public ::testing::TestWithParam<UnseenCase> {};

// A session mid-turn since before the watch started, whose agent runs
// nowhere in its folder, lost its agent while nobody watched.
TEST_P(UnseenAgentTest, ASessionMidTurnBeforeTheWatchWithNoAgentInItsFolderIsGone) {
  const UnseenCase& c = GetParam();
  FakeMachine machine;
  const char* program = c.kind == AgentKind::claudeCode ? "claude" : "codex";
  if (c.agentIn) machine.table.processes.push_back(runningProcess(41, 1, program, {program}, *c.agentIn, t0 - 600));
  // Another agent in the folder is no agent of this session.
  machine.table.processes.push_back(runningProcess(42, 1, "pi", {"pi"}, project, t0 - 600));
  machine.running = {41, 42};
  SessionProcesses processes(machine.probes());
  EXPECT_FALSE(processes.check({}, hooked, t0 + 20));
  auto x = session(std::string(agentKind::sessionIDPrefix(c.kind)) + "x", c.kind, project);
  x.status = c.status;
  x.lastActivityAt = t0 + c.lastActivity;
  // Its line among others of its own and another session's, as a batch
  // of the listeners holds them.
  const std::vector<AgentActivity> batch = {
      AgentActivity{"1", "codex:other", x.lastActivityAt, events::SessionEnded{}},
      AgentActivity{"2", x.id, x.lastActivityAt, events::SessionEnded{}},
      AgentActivity{"3", x.id, x.lastActivityAt, events::SessionEnded{}}};
  (void)processes.read(batch, 0, batch.size(), !c.readAfterFirstPass, t0 + 20.5);
  (void)processes.match({x}, t0 + 21);
  EXPECT_EQ(processes.gone().contains(x.id), c.gone);
  // Judged once: an agent that starts later brings nothing back by itself,
  // and one found later is no reason to end it afterwards.
  EXPECT_EQ(processes.check({}, hooked, t0 + 22), false);
}

INSTANTIATE_TEST_SUITE_P(
    SessionProcesses, UnseenAgentTest,
    ::testing::ValuesIn(std::vector<UnseenCase>{
        UnseenCase{"WorkingWithNoAgent", AgentKind::codex, SessionStatus::working, 5, std::nullopt, true},
        UnseenCase{"WaitingWithNoAgent", AgentKind::claudeCode, SessionStatus::waitingForUser, 5, std::nullopt, true},
        UnseenCase{"AgentInAnotherFolder", AgentKind::codex, SessionStatus::working, 5, "/home/u/other", true},
        UnseenCase{"ABystanderInTheHomeFolder", AgentKind::codex, SessionStatus::working, 5, "/home/u", true},
        UnseenCase{"ABystanderInTheRoot", AgentKind::claudeCode, SessionStatus::working, 5, "/", true},
        UnseenCase{"AgentInItsFolder", AgentKind::codex, SessionStatus::working, 5, project, false},
        UnseenCase{"AgentInASubfolder", AgentKind::claudeCode, SessionStatus::working, 5, project + "/src", false},
        UnseenCase{"IdleWithNoAgent", AgentKind::codex, SessionStatus::idle, 5, std::nullopt, false},
        UnseenCase{"WroteSinceTheWatchStarted", AgentKind::codex, SessionStatus::working, 20.5, std::nullopt, false,
                   true},
        UnseenCase{"WroteMomentsBeforeTheWatchStarted", AgentKind::codex, SessionStatus::working, 19, std::nullopt, true},
        // Its clock is not the watch's: what counts is when the line was read.
        UnseenCase{"ReadAfterTheFirstPassStampedBeforeTheWatch", AgentKind::claudeCode, SessionStatus::working, 18,
                   std::nullopt, false, true},
        UnseenCase{"ReadAfterTheFirstPassByAClockMinutesBehind", AgentKind::codex, SessionStatus::working, -300,
                   std::nullopt, false, true},
        UnseenCase{"InTheFirstPassByAClockAhead", AgentKind::codex, SessionStatus::working, 25, std::nullopt, true},
        UnseenCase{"AnAgentInsideAnApplication", AgentKind::cursor, SessionStatus::working, 5, std::nullopt, false}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LetGoCase {
  const char* name;
  int runs;              // `codex exec` runs at once, each in its own session, one folder
  bool killed;           // killed after its idle session wrote, else exits by itself
  bool matchSeesItFirst;  // a match (a line of it read) comes before the next check
};

void PrintTo(const LetGoCase& c, std::ostream* out) { *out << c.name; }

class LetGoTest : public ::testing::TestWithParam<LetGoCase> {};

// `codex exec` holds its rollout while it works, lets go of it at the end
// of its turn and exits a few seconds later. However it goes, and
// whichever of a check and a match sees it first, its session is gone and
// what a later watch needs is kept: restarted 10 s, 150 s or 20 minutes
// later, the watch shows it gone at its first match.
TEST_P(LetGoTest, AVerdictReachedHoldsAfterTheRunLetsGoAndAcrossARestart) {
  const LetGoCase& c = GetParam();
  FakeMachine machine;
  std::vector<AgentSession> sessions;
  for (int i = 0; i < c.runs; ++i) {
    const int32_t pid = 31 + i;
    sessions.push_back(session("codex:run" + std::to_string(i), AgentKind::codex, project));
    machine.table.processes.push_back(runningProcess(pid, 1, "codex", {"codex", "exec", "ship it"}, project, t0 - 5 + i));
    machine.running.insert(pid);
    machine.held[pid] = {rolloutOf(sessions.back().id)};
  }
  SessionProcesses processes(machine.probes());
  (void)processes.check({}, hooked, t0);
  for (auto& x : sessions) write(processes, x, t0 + 0.5, t0 + 0.5);
  (void)processes.match(sessions, t0 + 1);
  ASSERT_EQ(processes.ties().size(), sessions.size());

  // The turns end: each run lets go of its rollout, the session idle.
  machine.held.clear();
  for (auto& x : sessions) {
    x.status = SessionStatus::idle;
    write(processes, x, t0 + 2.5, t0 + 2.5);
  }
  (void)processes.check({}, hooked, t0 + 3);
  (void)processes.match(sessions, t0 + 3);
  EXPECT_EQ(processes.ties().size(), sessions.size()) << "let go of at the end of its turn, still its run";
  EXPECT_TRUE(processes.gone().empty());

  // They go: by themselves, or killed after their session wrote again.
  machine.table = {};
  machine.running = {};
  if (c.killed) {
    for (auto& x : sessions) write(processes, x, t0 + 4.5, t0 + 4.5);
  }
  if (c.matchSeesItFirst) {
    if (!c.killed) {
      for (auto& x : sessions) write(processes, x, t0 + 4.5, t0 + 4.5);
    }
    (void)processes.match(sessions, t0 + 4.6);
  }
  (void)processes.check({}, hooked, t0 + 5);
  (void)processes.match(sessions, t0 + 5);
  std::set<std::string> all;
  for (const auto& x : sessions) all.insert(x.id);
  ASSERT_EQ(processes.gone(), all);
  for (const auto& x : sessions) ASSERT_TRUE(machine.kept.contains(x.id)) << x.id;

  for (const double after : {10.0, 150.0, 1200.0}) {
    SCOPED_TRACE(after);
    SessionProcesses later(machine.probes());
    (void)later.check({}, hooked, t0 + 5 + after);
    (void)later.match(sessions, t0 + 5 + after);
    EXPECT_EQ(later.gone(), all);
  }
}

INSTANTIATE_TEST_SUITE_P(SessionProcesses, LetGoTest,
                         ::testing::ValuesIn(std::vector<LetGoCase>{
                             LetGoCase{"ExitsByItself", 1, false, false},
                             LetGoCase{"ExitsByItselfSeenByAMatch", 1, false, true},
                             LetGoCase{"TwoExitByThemselves", 2, false, false},
                             LetGoCase{"KilledAfterItsSessionWrote", 1, true, false},
                             LetGoCase{"KilledAfterItsSessionWroteSeenByAMatch", 1, true, true},
                             LetGoCase{"TwoKilledSeenByAMatch", 2, true, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that went is continued only by evidence of a new run where runs
// hold their transcript while they work: a Codex window idle in the same
// folder, holding nothing of it, does not bring back a `codex exec`
// session whose last line is read after its run was found gone. Where runs
// hold nothing (pi), the folder is the only sign, and the line brings it
// back.
TEST(SessionProcesses, ARunThatWentIsContinuedOnlyByEvidenceOfANewRun) {
  for (const AgentKind kind : {AgentKind::codex, AgentKind::pi}) {
    const bool codex = kind == AgentKind::codex;
    SCOPED_TRACE(codex ? "codex" : "pi");
    const char* program = codex ? "codex" : "pi";
    FakeMachine machine;
    const RunningProcess run = runningProcess(31, 1, program, {program, "exec", "fix it"}, project, t0 - 10);
    const RunningProcess window = runningProcess(40, 1, program, {program}, project, t0 - 300);
    auto x = session(std::string(codex ? "codex:" : "pi:") + "x", kind, project);
    machine.table = ProcessTable{{run, window}, {}};
    machine.running = {31, 40};
    if (codex) machine.held = {{31, {rolloutOf(x.id)}}};
    SessionProcesses processes(machine.probes());
    (void)processes.check({}, hooked, t0);
    write(processes, x, t0 + 0.5, t0 + 0.5);
    (void)processes.match({x}, t0 + 1);
    if (codex) {
      ASSERT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                      {x.id, AgentProcessMatcher::Match{ProcessReference::started(31, t0 - 10), false}}}));
    }

    // Killed; the check finds it gone; its last line is read afterwards.
    machine.table = ProcessTable{{window}, {}};
    machine.running = {40};
    machine.held.clear();
    (void)processes.check({}, hooked, t0 + 2);
    if (!codex) (void)processes.match({x}, t0 + 2);
    write(processes, x, t0 + 2.2, t0 + 2.2);
    (void)processes.match({x}, t0 + 2.2);
    for (Time at = t0 + 4; at <= t0 + 42; at += 2) {
      (void)processes.check({}, hooked, at);
      (void)processes.match({x}, at);
    }
    if (codex) {
      EXPECT_EQ(processes.gone(), std::set<std::string>{x.id});
      EXPECT_TRUE(processes.takeContinued().empty());
      EXPECT_TRUE(processes.ties().empty());
    } else {
      EXPECT_TRUE(processes.gone().empty());
    }
  }
}

// `codex exec` beside an idle Codex window in its folder: the run holds its
// rollout, ends its turn, lets go of it and exits, and the line that ends
// the turn is read just after. Its session ends; the window's session
// stays the window's guess, never one of several with the run that went.
TEST(SessionProcesses, ARunThatWentBesideAWindowLeavesTheWindowToItsOwnSession) {
  FakeMachine machine;
  const RunningProcess window = runningProcess(40, 1, "codex", {"codex"}, project, t0 - 300);
  const RunningProcess run = runningProcess(31, 1, "codex", {"codex", "exec", "fix it"}, project, t0 - 10);
  auto w = session("codex:w", AgentKind::codex, project);
  auto x = session("codex:x", AgentKind::codex, project);
  w.status = SessionStatus::idle;
  machine.table = ProcessTable{{window}, {}};
  machine.running = {40};
  SessionProcesses processes(machine.probes());
  (void)processes.check({}, hooked, t0 - 20);
  write(processes, w, t0 - 20, t0 - 20);
  (void)processes.match({w}, t0 - 20);
  const AgentProcessMatcher::Match windowsGuess{ProcessReference::started(40, t0 - 300), false};
  ASSERT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{{w.id, windowsGuess}}));

  machine.table = ProcessTable{{window, run}, {}};
  machine.running = {40, 31};
  machine.held = {{31, {rolloutOf(x.id)}}};
  write(processes, x, t0, t0);
  (void)processes.match({w, x}, t0);
  ASSERT_EQ(processes.ties(),
            (std::map<std::string, AgentProcessMatcher::Match>{
                {w.id, windowsGuess}, {x.id, AgentProcessMatcher::Match{ProcessReference::started(31, t0 - 10), false}}}));

  machine.table = ProcessTable{{window}, {}};
  machine.running = {40};
  machine.held.clear();
  x.status = SessionStatus::idle;
  write(processes, x, t0 + 5, t0 + 5);
  (void)processes.match({w, x}, t0 + 5);
  EXPECT_EQ(processes.gone(), std::set<std::string>{x.id});
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{{w.id, windowsGuess}}));
  (void)processes.check({}, hooked, t0 + 6);
  (void)processes.match({w, x}, t0 + 6);
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{{w.id, windowsGuess}}));
}

// A Codex session left idle before the watch started, its window gone with
// nothing kept of it, and a window opened in the same folder since the
// watch started: the new window's session is its guess, not one of several
// with the old session, which that window cannot have written.
TEST(SessionProcesses, ASessionFromBeforeTheWatchIsNoRivalForAWindowOpenedSince) {
  FakeMachine machine;
  SessionProcesses processes(machine.probes());
  auto old = session("codex:old", AgentKind::codex, project);
  old.status = SessionStatus::idle;
  old.startedAt = t0 - 1200;
  old.lastActivityAt = t0 - 1190;
  (void)processes.check({}, hooked, t0 - 30);
  const std::vector<AgentActivity> firstPass = {
      AgentActivity{"old-1", old.id, t0 - 1200, events::PromptSubmitted{"go"}},
      AgentActivity{"old-2", old.id, t0 - 1190, events::TurnCompleted{}}};
  (void)processes.read(firstPass, 0, firstPass.size(), true, t0 - 30);
  (void)processes.match({old}, t0 - 30);

  const RunningProcess window = runningProcess(40, 1, "codex", {"codex"}, project, t0 - 10);
  machine.table = ProcessTable{{window}, {}};
  machine.running = {40};
  auto fresh = session("codex:new", AgentKind::codex, project);
  write(processes, fresh, t0, t0);
  (void)processes.match({old, fresh}, t0);
  const AgentProcessMatcher::Match windowsGuess{ProcessReference::started(40, t0 - 10), false};
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{{fresh.id, windowsGuess}}));
  (void)processes.check({}, hooked, t0 + 2);
  (void)processes.match({old, fresh}, t0 + 2);
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{{fresh.id, windowsGuess}}));
  EXPECT_TRUE(processes.gone().empty()) << "the old session shows as its agent left it until it ages out";
}

// The same, with the watch restarted while the new window runs: what the
// earlier watch kept says the old session was last written before the
// window started, so it is no rival for it in the later watch either.
// Unless the old session was written since (its last line is no longer
// the one kept), or nothing was kept of when it was written: then the
// window may have written either, and both are shown with several.
TEST(SessionProcesses, ASessionFromBeforeTheWatchStaysNoRivalForAWindowOpenedSinceAcrossARestart) {
  struct Case {
    const char* name;
    bool writtenSince;
    bool keptWhenWritten;
    bool windowsGuessHolds;
  };
  for (const Case c : {Case{"NothingWrittenSince", false, true, true}, Case{"WrittenSince", true, true, false},
                       Case{"KeptWithoutWhenWritten", false, false, false}}) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    auto old = session("codex:old", AgentKind::codex, project);
    old.status = SessionStatus::idle;
    old.lastActivityAt = t0 - 1190;
    const std::vector<AgentActivity> firstPass = {
        AgentActivity{"old-1", old.id, t0 - 1200, events::PromptSubmitted{"go"}},
        AgentActivity{"old-2", old.id, t0 - 1190, events::TurnCompleted{}}};
    const RunningProcess window = runningProcess(40, 1, "codex", {"codex"}, project, t0 - 10);
    auto fresh = session("codex:new", AgentKind::codex, project);
    fresh.status = SessionStatus::idle;
    const AgentProcessMatcher::Match windowsGuess{ProcessReference::started(40, t0 - 10), false};
    {
      SessionProcesses earlier(machine.probes());
      (void)earlier.check({}, hooked, t0 - 30);
      (void)earlier.read(firstPass, 0, firstPass.size(), true, t0 - 30);
      (void)earlier.match({old}, t0 - 30);
      machine.table = ProcessTable{{window}, {}};
      machine.running = {40};
      write(earlier, fresh, t0, t0);
      (void)earlier.match({old, fresh}, t0);
      ASSERT_EQ(earlier.ties(), (std::map<std::string, AgentProcessMatcher::Match>{{fresh.id, windowsGuess}}));
    }
    if (c.writtenSince) old.lastActivityAt = t0 + 50;
    if (!c.keptWhenWritten) {
      for (auto& [id, kept] : machine.kept) kept.written.reset();
      std::erase_if(machine.kept, [](const auto& entry) { return entry.second.process.pid == 0; });
    }

    SessionProcesses later(machine.probes());
    (void)later.check({}, hooked, t0 + 100);
    std::vector<AgentActivity> read = firstPass;
    read.push_back(AgentActivity{"new-1", fresh.id, t0, events::TurnCompleted{}});
    if (c.writtenSince) read.push_back(AgentActivity{"old-3", old.id, t0 + 50, events::TurnCompleted{}});
    (void)later.read(read, 0, read.size(), true, t0 + 100);
    (void)later.match({old, fresh}, t0 + 100);
    (void)later.check({}, hooked, t0 + 102);
    (void)later.match({old, fresh}, t0 + 102);
    if (c.windowsGuessHolds) {
      EXPECT_EQ(later.ties(), (std::map<std::string, AgentProcessMatcher::Match>{{fresh.id, windowsGuess}}));
    } else {
      EXPECT_EQ(later.ties().at(fresh.id), (AgentProcessMatcher::Match{std::nullopt, true}));
    }
    EXPECT_TRUE(later.gone().empty()) << "neither session lost its run";
  }
}

// Two Codex windows in one folder, the first one's background server
// holding both sessions' rollouts: neither session is the first window's
// surely, so neither is tied to it; when the second window quits with its
// session written to since, that session is no longer its run's. A server
// is never named as a session's process.
// A run started to continue an ended session (`pi --session=<id>`) is that
// session's before it writes a line: another session in the same folder,
// whose own run wrote and quit, is not tied to it by folder, but gone.
TEST(SessionProcesses, ARunNamingAGoneSessionIsNoGuessForAnother) {
  FakeMachine machine;
  const RunningProcess first = runningProcess(71, 1, "pi", {"pi"}, project, t0 - 60);
  const RunningProcess resumed = runningProcess(72, 1, "pi", {"pi", "--session=b"}, project, t0 + 3);
  machine.table = ProcessTable{{first}, {}};
  machine.running = {71};
  // An earlier watch saw b's run go.
  machine.kept = {{"pi:b", went(ProcessReference::started(70, t0 - 100))}};
  SessionProcesses processes(machine.probes());
  auto a = session("pi:a", AgentKind::pi, project);
  auto b = session("pi:b", AgentKind::pi, project);
  b.status = SessionStatus::ended;
  (void)processes.check({}, hooked, t0);
  write(processes, a, t0 + 0.5, t0 + 0.5);
  (void)processes.match({a, b}, t0 + 1);
  ASSERT_EQ(processes.gone(), std::set<std::string>{"pi:b"});
  ASSERT_EQ(processes.ties().at("pi:a").process, ProcessReference::started(71, t0 - 60));

  // b is resumed; a's run writes once more and quits.
  machine.table = ProcessTable{{first, resumed}, {}};
  machine.running = {71, 72};
  (void)processes.match({a, b}, t0 + 3.5);
  write(processes, a, t0 + 4, t0 + 4);
  machine.table = ProcessTable{{resumed}, {}};
  machine.running = {72};
  (void)processes.check({}, hooked, t0 + 4.2);
  (void)processes.match({a, b}, t0 + 4.2);
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"pi:a", "pi:b"}));
  EXPECT_TRUE(processes.ties().empty());

  // b's run writes: b is its own again.
  write(processes, b, t0 + 5, t0 + 5);
  (void)processes.match({a, b}, t0 + 5);
  EXPECT_EQ(processes.gone(), std::set<std::string>{"pi:a"});
  EXPECT_EQ(processes.ties(), (std::map<std::string, AgentProcessMatcher::Match>{
                                  {"pi:b", AgentProcessMatcher::Match{ProcessReference::started(72, t0 + 3), false}}}));
}

// How a session came to be tied to the one agent of its folder, and how
// that agent proves to be another session's.
struct TakenCase {
  const char* name;
  AgentKind kind;
  bool tiedEarlier;  // by an earlier watch, which kept the tie
};

void PrintTo(const TakenCase& c, std::ostream* out) { *out << c.name; }

class TakenByAnotherTest : public ::testing::TestWithParam<TakenCase> {};

// A session the watch read no line of (written before it started) is tied
// to the one agent of its folder, by this watch or by an earlier one: a pi
// whose command line names another session, by a guess; a Claude Code
// whose records name this session, surely, until `/clear` goes on in
// another session in the same process. Once the other session writes, the
// agent is surely that one's, and no other agent is there: the session's
// run went, though no loss was ever due.
TEST_P(TakenByAnotherTest, ASessionWhoseAgentProvesToBeAnothersIsGoneOnceThatOneShows) {
  const TakenCase& c = GetParam();
  const bool pi = c.kind == AgentKind::pi;
  const std::string prefix = pi ? "pi:" : "claude-code:";
  FakeMachine machine;
  const ProcessReference agent = ProcessReference::started(80, t0 - 600);
  machine.table = ProcessTable{
      {pi ? runningProcess(80, 1, "pi", {"pi", "--session=y"}, project, t0 - 600)
          : runningProcess(80, 1, "claude", {"claude"}, project, t0 - 600)},
      {}};
  machine.running = {80};
  if (!pi) machine.records = {{80, "x"}};
  auto x = session(prefix + "x", c.kind, project);
  x.status = SessionStatus::idle;
  x.lastActivityAt = t0 - 300;
  if (c.tiedEarlier) {
    SessionProcesses earlier(machine.probes());
    (void)earlier.check({}, hooked, t0 - 100);
    (void)earlier.match({x}, t0 - 100);
    ASSERT_EQ(machine.runsKept(), (MatchedProcesses::Known{{x.id, {agent, /*guess=*/pi}}}));
  }
  SessionProcesses processes(machine.probes());
  (void)processes.check({}, hooked, t0);
  // A tie an earlier watch kept is held until the other session shows.
  if (!c.tiedEarlier) {
    (void)processes.match({x}, t0);
    ASSERT_EQ(processes.ties().at(x.id).process, agent);
  }

  if (!pi) machine.records = {{80, "y"}};
  auto y = session(prefix + "y", c.kind, project);
  write(processes, y, t0 + 10, t0 + 10);
  for (Time at = t0 + 10; at < t0 + 60; at += 2) {
    (void)processes.check({}, hooked, at);
    (void)processes.match({x, y}, at);
  }
  EXPECT_EQ(processes.gone(), std::set<std::string>{x.id});
  EXPECT_EQ(processes.ties(),
            (std::map<std::string, AgentProcessMatcher::Match>{{y.id, AgentProcessMatcher::Match{agent, false}}}));
}

INSTANTIATE_TEST_SUITE_P(SessionProcesses, TakenByAnotherTest,
                         ::testing::Values(TakenCase{"APiGuessedByThisWatch", AgentKind::pi, false},
                                           TakenCase{"APiGuessedByAnEarlierWatch", AgentKind::pi, true},
                                           TakenCase{"AClaudeCodeTiedByItsRecordsByThisWatch",
                                                     AgentKind::claudeCode, false},
                                           TakenCase{"AClaudeCodeTiedByItsRecordsByAnEarlierWatch",
                                                     AgentKind::claudeCode, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With Claude Code's hooks installed, `/clear` reports the end of the
// session in that process, and the start of the next one in it; `/resume`
// later goes back to the first. Each time the session the process left is
// gone, and the one it runs is tied to it, never both at once.
TEST(SessionProcesses, AClaudeCodeProcessGoingOnInAnotherSessionIsThatOnesRunAlone) {
  FakeMachine machine;
  const ProcessReference agent = ProcessReference::started(80, t0 - 600);
  machine.table = ProcessTable{{runningProcess(80, 1, "claude", {"claude"}, project, t0 - 600)}, {}};
  machine.running = {80};
  machine.records = {{80, "x"}};
  auto x = session("claude-code:x", AgentKind::claudeCode, project);
  auto y = session("claude-code:y", AgentKind::claudeCode, project);
  x.status = y.status = SessionStatus::idle;
  SessionProcesses processes(machine.probes());
  std::vector<LifecycleReport> reports = {report(AgentKind::claudeCode, "x", agent, LifecycleEvent::stop)};
  (void)processes.check(reports, hooked, t0);
  write(processes, x, t0 + 1, t0 + 1);
  (void)processes.match({x}, t0 + 1);
  ASSERT_EQ(processes.ties(),
            (std::map<std::string, AgentProcessMatcher::Match>{{x.id, AgentProcessMatcher::Match{agent, false}}}));

  // `/clear`, then `/resume x`: each reports the end of the session it
  // leaves and the start of the one it goes on in.
  const auto goOn = [&](AgentSession& left, AgentSession& next, Time at) {
    reports = {report(AgentKind::claudeCode, nativeSessionID(left.id), agent, LifecycleEvent::sessionEnd),
               report(AgentKind::claudeCode, nativeSessionID(next.id), agent, LifecycleEvent::sessionStart)};
    machine.records = {{80, nativeSessionID(next.id)}};
    left.status = SessionStatus::ended;  // as the hooks show it
    write(processes, next, at, at);
    for (Time now = at; now < at + 20; now += 2) {
      (void)processes.check(reports, hooked, now);
      (void)processes.match({x, y}, now);
    }
    EXPECT_EQ(processes.gone(), std::set<std::string>{left.id});
    EXPECT_EQ(processes.ties(),
              (std::map<std::string, AgentProcessMatcher::Match>{{next.id, AgentProcessMatcher::Match{agent, false}}}));
    next.status = SessionStatus::idle;
  };
  goOn(x, y, t0 + 10);
  goOn(y, x, t0 + 40);
  EXPECT_EQ(processes.takeContinued(), std::set<std::string>{x.id});
}

TEST(SessionProcesses, TwoWindowsSharingAServerAreTheSureRunOfNeitherSession) {
  FakeMachine machine;
  const RunningProcess first = runningProcess(30, 1, "codex", {"codex"}, project, t0 - 60);
  const RunningProcess server = runningProcess(31, 30, "codex", {"codex", "app-server"}, project, t0 - 59);
  const RunningProcess second = runningProcess(32, 1, "codex", {"codex"}, project, t0 - 30);
  auto a = session("codex:a", AgentKind::codex, project);
  auto b = session("codex:b", AgentKind::codex, project);
  machine.table = ProcessTable{{first, server, second}, {}};
  machine.running = {30, 31, 32};
  machine.held = {{31, {rolloutOf(a.id), rolloutOf(b.id)}}};
  SessionProcesses processes(machine.probes());
  (void)processes.check({}, hooked, t0);
  write(processes, a, t0 + 0.5, t0 + 0.5);
  write(processes, b, t0 + 0.6, t0 + 0.6);
  (void)processes.match({a, b}, t0 + 1);
  const std::map<std::string, AgentProcessMatcher::Match> ambiguous = {
      {a.id, AgentProcessMatcher::Match{std::nullopt, true}}, {b.id, AgentProcessMatcher::Match{std::nullopt, true}}};
  EXPECT_EQ(processes.ties(), ambiguous);
  for (Time at = t0 + 2; at <= t0 + 20; at += 2) {
    (void)processes.check({}, hooked, at);
    (void)processes.match({a, b}, at);
    for (const auto& [id, tie] : processes.ties()) {
      ASSERT_FALSE(tie.process && (tie.process->pid == 30 || tie.process->pid == 31)) << id << " at t0 + " << at - t0;
    }
  }
  EXPECT_TRUE(processes.gone().empty());
}

// A Codex window idle in the project (pid 31, holding nothing), and a
// Codex session there, idle, whose last line was written before the watch.
struct IdleWindow {
  FakeMachine machine;
  AgentSession x = session("codex:x", AgentKind::codex, project);
  IdleWindow() {
    machine.table = codexIn(project, 31);
    machine.running = {31};
    x.status = SessionStatus::idle;
    x.lastActivityAt = t0 - 100;
  }
};

// A Codex run started at `start` in the project writes to `x`, holding its
// rollout, then ends its turn and lets go of it, and the window at pid 31
// quits: `x` is that run's from its line on, and never ended.
void expectTheRunThatWroteKeepsIt(FakeMachine& machine, SessionProcesses& processes, AgentSession& x, Time start) {
  const auto run = ProcessReference::started(33, start);
  machine.table.processes.push_back(runningProcess(33, 1, "codex", {"codex", "exec", "go on"}, project, start));
  machine.running = {31, 33};
  machine.held[33] = {rolloutOf(x.id)};
  x.status = SessionStatus::working;
  write(processes, x, start + 1, start + 1);
  (void)processes.check({}, hooked, start + 1);
  (void)processes.match({x}, start + 1);
  EXPECT_EQ(processes.ties().at(x.id).process, run);

  machine.held.clear();
  x.status = SessionStatus::idle;
  write(processes, x, start + 2, start + 2);
  machine.table.processes.erase(machine.table.processes.begin());
  machine.running = {33};
  for (Time at = start + 3; at < start + 60; at += 2) {
    (void)processes.check({}, hooked, at);
    (void)processes.match({x}, at);
    ASSERT_TRUE(processes.gone().empty()) << "at t0 + " << at - t0;
  }
  EXPECT_EQ(processes.ties().at(x.id).process, run);
}

// A Codex run writes while its session is tied by a guess to a window
// idle in its folder: the run holds the rollout as it writes, so the watch
// looks at once and ties the session to it, before the run lets go at the
// end of its turn (the next heartbeat would come too late).
TEST(SessionProcesses, AGuessYieldsAtOnceToTheRunHoldingWhatItWrote) {
  IdleWindow idle;
  SessionProcesses processes(idle.machine.probes());
  (void)processes.check({}, hooked, t0);
  (void)processes.match({idle.x}, t0);
  ASSERT_EQ(processes.ties().at("codex:x").process, ProcessReference::started(31, t0 - 60));
  expectTheRunThatWroteKeepsIt(idle.machine, processes, idle.x, t0 + 10);
}

// A guess kept for a watch started later is held by it as a guess, not as
// a verdict: the run that then writes to the session takes its place.
TEST(SessionProcesses, AGuessKeptAcrossARestartYieldsToTheRunThatWrites) {
  IdleWindow idle;
  {
    SessionProcesses first(idle.machine.probes());
    (void)first.check({}, hooked, t0);
    (void)first.match({idle.x}, t0);
  }
  EXPECT_EQ(idle.machine.runsKept(),
            (MatchedProcesses::Known{{"codex:x", {ProcessReference::started(31, t0 - 60), true}}}));

  SessionProcesses processes(idle.machine.probes());
  (void)processes.check({}, hooked, t0 + 30);
  (void)processes.match({idle.x}, t0 + 30);
  expectTheRunThatWroteKeepsIt(idle.machine, processes, idle.x, t0 + 40);
}

// A pi session's run quits as it writes, and the only pi left in its
// folder started after that line: it could yet be a new run, so the
// session waits for it; once it quits too, the next check finds the
// session's run gone, not the next heartbeat. So too for a watch restarted
// while that pi runs: it knows from the earlier one when the session's last
// line was written, and so that the pi started after it, and ties the
// session to it no more than the earlier watch did.
TEST(SessionProcesses, ASessionWaitingOnAnAgentStartedAfterItsLineIsGoneWhenThatAgentQuits) {
  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "restarted while that pi runs" : "watched throughout");
    FakeMachine machine;
    machine.table = ProcessTable{{runningProcess(40, 1, "pi", {"pi"}, project, t0 - 60)}, {}};
    machine.running = {40};
    std::optional<SessionProcesses> processes(std::in_place, machine.probes());
    auto p = session("pi:p", AgentKind::pi, project);
    (void)processes->check({}, hooked, t0);
    write(*processes, p, t0 + 1, t0 + 1);
    (void)processes->match({p}, t0 + 1);
    ASSERT_EQ(processes->ties().at("pi:p").process, ProcessReference::started(40, t0 - 60));

    p.status = SessionStatus::idle;
    write(*processes, p, t0 + 10, t0 + 10);
    machine.table = ProcessTable{{runningProcess(41, 1, "pi", {"pi"}, project, t0 + 10.5)}, {}};
    machine.running = {41};
    for (Time at = t0 + 11; at < t0 + 25; at += 1) {
      (void)processes->check({}, hooked, at);
      (void)processes->match({p}, at);
    }
    ASSERT_FALSE(processes->ties().contains("pi:p"));
    ASSERT_TRUE(processes->gone().empty()) << "the pi started after its line could yet be its run";
    Time at = t0 + 25;
    if (restarted) {
      processes.emplace(machine.probes());
      (void)processes->check({}, hooked, t0 + 30);
      const std::vector<AgentActivity> firstPass = {AgentActivity{"p-1", p.id, t0 + 1, events::PromptSubmitted{"go"}},
                                                    AgentActivity{"p-2", p.id, t0 + 10, events::TurnCompleted{}}};
      (void)processes->read(firstPass, 0, firstPass.size(), true, t0 + 30);
      (void)processes->match({p}, t0 + 30);
      EXPECT_FALSE(processes->ties().contains("pi:p")) << "tied to the pi started after its line";
      EXPECT_TRUE(processes->gone().empty());
      at = t0 + 31;
    }
    machine.table = {};
    machine.running = {};
    (void)processes->check({}, hooked, at);
    (void)processes->match({p}, at);
    (void)processes->check({}, hooked, at + 2);
    (void)processes->match({p}, at + 2);
    EXPECT_EQ(processes->gone(), std::set<std::string>{"pi:p"});
  }
}

// Which gone sessions the watch saw go, to end as of then: one tied to its
// run (by Claude Code's records) when that run quits; not one that lost its
// run before the watch started (mid-turn, no agent there), nor one whose
// run an earlier watch kept had gone before this one started.
TEST(SessionProcesses, TellsWhichGoneSessionsItSawGo) {
  FakeMachine machine;
  machine.table = ProcessTable{{runningProcess(80, 1, "claude", {"claude"}, project, t0 - 600)}, {}};
  machine.running = {80};
  machine.records = {{80, "x"}};
  machine.kept = {{"codex:k", {ProcessReference::started(90, t0 - 900)}}};
  SessionProcesses processes(machine.probes());
  auto x = session("claude-code:x", AgentKind::claudeCode, project);
  x.status = SessionStatus::idle;
  auto k = session("codex:k", AgentKind::codex, project);
  k.status = SessionStatus::idle;
  auto m = session("codex:m", AgentKind::codex, "/home/u/site");
  for (AgentSession* each : {&x, &k, &m}) each->lastActivityAt = t0 - 180;
  (void)processes.check({}, hooked, t0);
  (void)processes.match({x, k, m}, t0);
  ASSERT_EQ(processes.ties().at("claude-code:x").process, ProcessReference::started(80, t0 - 600));
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"codex:k", "codex:m"}));
  EXPECT_TRUE(processes.seenGoing().empty());

  machine.table = {};
  machine.running = {};
  (void)processes.check({}, hooked, t0 + 2);
  EXPECT_EQ(processes.gone(), (std::set<std::string>{"claude-code:x", "codex:k", "codex:m"}));
  EXPECT_EQ(processes.seenGoing(), std::set<std::string>{"claude-code:x"});
}

class GoneAcrossARestartTest : public ::testing::TestWithParam<bool> {};

// A session whose run went is ended for a watch started later, even one
// started before the next match: a run holding its transcript continues it
// only at a line read while watched, as the earlier watch would have had
// it, whether that line comes before the session first shows or after.
TEST_P(GoneAcrossARestartTest, AGoneSessionStaysGoneUntilALineOfANewRun) {
  const bool lineBeforeItShows = GetParam();
  FakeMachine machine;
  machine.table = codexIn(project, 31);
  machine.running = {31};
  machine.held[31] = {rolloutOf("codex:x")};
  auto x = session("codex:x", AgentKind::codex, project);
  {
    SessionProcesses first(machine.probes());
    (void)first.check({}, hooked, t0);
    write(first, x, t0 + 1, t0 + 1);
    (void)first.match({x}, t0 + 1);
    ASSERT_EQ(first.ties().at("codex:x").process, ProcessReference::started(31, t0 - 60));
    machine.table = {};
    machine.running = {};
    machine.held.clear();
    (void)first.check({}, hooked, t0 + 3);
    ASSERT_EQ(first.gone(), std::set<std::string>{"codex:x"});
  }
  EXPECT_EQ(machine.runsKept(), (MatchedProcesses::Known{{"codex:x", went(ProcessReference::started(31, t0 - 60))}}));

  // A new run holds the rollout before it writes.
  machine.table.processes.push_back(runningProcess(33, 1, "codex", {"codex", "exec", "go on"}, project, t0 + 5));
  machine.running = {33};
  machine.held[33] = {rolloutOf("codex:x")};
  SessionProcesses processes(machine.probes());
  (void)processes.check({}, hooked, t0 + 10);
  x.status = SessionStatus::ended;  // as the host shows it until it starts it again
  if (!lineBeforeItShows) {
    (void)processes.match({x}, t0 + 10);
    EXPECT_EQ(processes.gone(), std::set<std::string>{"codex:x"}) << "continued by a look alone";
  }
  write(processes, x, t0 + 11, t0 + 11);
  (void)processes.match({x}, t0 + 11);
  EXPECT_TRUE(processes.gone().empty());
  EXPECT_EQ(processes.takeContinued(), std::set<std::string>{"codex:x"});
  EXPECT_EQ(processes.ties().at("codex:x").process, ProcessReference::started(33, t0 + 5));
}

INSTANTIATE_TEST_SUITE_P(SessionProcesses, GoneAcrossARestartTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "ALineReadBeforeItShows" : "ALineReadAfterItShows";
});

class GoneAndNeverShownTest : public ::testing::TestWithParam<bool> {};

// A session an earlier watch found gone, whose ended row was over before
// this watch started: the host never shows it again, so only what its
// agent wrote says where it works. A line written before the watch brings
// nothing back; one read while watched continues it where a new run is
// there, and leaves it gone where none is.
TEST_P(GoneAndNeverShownTest, AGoneSessionTheHostNoLongerShowsIsContinuedOnlyByANewRun) {
  const bool newRun = GetParam();
  FakeMachine machine;
  machine.kept = {{"pi:x", went(ProcessReference::started(70, t0 - 900))}};
  if (newRun) {
    machine.table = ProcessTable{{runningProcess(72, 1, "pi", {"pi"}, project, t0 - 30)}, {}};
    machine.running = {72};
  }
  SessionProcesses processes(machine.probes());
  (void)processes.check({}, hooked, t0);
  const std::vector<AgentActivity> firstPass = {
      AgentActivity{"x-0", "pi:x", t0 - 800, events::SessionStarted{AgentKind::pi, project, std::nullopt}},
      AgentActivity{"x-1", "pi:x", t0 - 790, events::PromptSubmitted{"go"}}};
  (void)processes.read(firstPass, 0, firstPass.size(), true, t0);
  (void)processes.match({}, t0);
  EXPECT_EQ(processes.gone(), std::set<std::string>{"pi:x"}) << "continued by a line written before the watch";

  const std::vector<AgentActivity> line = {AgentActivity{"x-2", "pi:x", t0 + 10, events::PromptSubmitted{"go on"}}};
  (void)processes.read(line, 0, line.size(), false, t0 + 10);
  EXPECT_EQ(processes.gone().empty(), newRun);
  EXPECT_EQ(processes.takeContinued(), newRun ? std::set<std::string>{"pi:x"} : std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(SessionProcesses, GoneAndNeverShownTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "ANewRunInItsFolder" : "NoAgentThere";
});

struct KeptFileCase {
  const char* name;
  std::string text;
  MatchedProcesses::Known known;
};

void PrintTo(const KeptFileCase& c, std::ostream* out) { *out << c.name; }

class MatchedProcessesFile : public ::testing::TestWithParam<KeptFileCase> {};

TEST_P(MatchedProcessesFile, ReadsWhatItCanAndPassesOverTheRest) {
  EXPECT_EQ(MatchedProcesses::parse(GetParam().text), GetParam().known);
  // What was read is written so that it reads back the same.
  EXPECT_EQ(MatchedProcesses::parse(MatchedProcesses::encode(GetParam().known)), GetParam().known);
}

INSTANTIATE_TEST_SUITE_P(
    MatchedProcesses, MatchedProcessesFile,
    ::testing::ValuesIn(std::vector<KeptFileCase>{
        KeptFileCase{"Whole",
                     R"({"schemaVersion":1,"sessions":{"codex:a":{"pid":42,"startedAt":1765500000.25},"pi:b":{"pid":7}}})",
                     {{"codex:a", {ProcessReference{42, 1765500000.25}}},
                      {"pi:b", {ProcessReference{7, std::nullopt}}}}},
        KeptFileCase{"AnEntryItCannotReadAlone",
                     R"({"schemaVersion":1,"sessions":{"codex:a":{"pid":"42"},"pi:b":{"pid":7,"startedAt":null},"c":[]}})",
                     {{"pi:b", {ProcessReference{7, std::nullopt}}}}},
        KeptFileCase{"AGuessAndAGoneRun",
                     R"({"schemaVersion":1,"sessions":{"pi:a":{"pid":42,"guess":true},)"
                     R"("codex:b":{"pid":0,"gone":true}}})",
                     {{"pi:a", {ProcessReference{42, std::nullopt}, true}},
                      {"codex:b", went(ProcessReference{0, std::nullopt})}}},
        KeptFileCase{"MarksThatAreNoBooleansPassTheirEntryOver",
                     R"({"schemaVersion":1,"sessions":{"pi:a":{"pid":42,"guess":1},"codex:b":{"pid":7,"gone":"yes"}}})",
                     {}},
        KeptFileCase{"WhenSessionsWereWritten",
                     R"({"schemaVersion":1,"sessions":{"codex:a":{"pid":42,"writtenBy":800000010.5,)"
                     R"("lastLineAt":800000009.25},"codex:b":{"writtenBy":800000000,"lastLineAt":799998810},)"
                     R"("pi:c":{"writtenBy":800000020,"lastLineAt":800000019.5,"heard":true}}})",
                     {{"codex:a", {ProcessReference{42, std::nullopt}, false, false, {{800000010.5, 800000009.25}}}},
                      {"codex:b", {ProcessReference{}, false, false, {{800000000, 799998810}}}},
                      {"pi:c", {ProcessReference{}, false, false, {{800000020, 800000019.5, true}}}}}},
        KeptFileCase{"WhenWrittenHalfKnownOrNoNumberPassesItsEntryOver",
                     R"({"schemaVersion":1,"sessions":{"codex:a":{"pid":42,"writtenBy":800000010.5},)"
                     R"("codex:b":{"writtenBy":"now","lastLineAt":799998810},"codex:c":{"lastLineAt":1},)"
                     R"("codex:d":{"pid":43},"pi:e":{"writtenBy":2,"lastLineAt":1,"heard":"yes"}}})",
                     {{"codex:d", {ProcessReference{43, std::nullopt}}}}},
        KeptFileCase{"NoPidAndNoWhenWrittenOrAMarkIsNothing",
                     R"({"schemaVersion":1,"sessions":{"codex:a":{},"codex:b":{"gone":true},)"
                     R"("codex:c":{"guess":true,"writtenBy":2,"lastLineAt":1},)"
                     R"("codex:d":{"gone":true,"writtenBy":2,"lastLineAt":1}}})",
                     {}},
        KeptFileCase{"PidZeroOfARunNotGoneNamesNoRun",
                     R"({"schemaVersion":1,"sessions":{"codex:a":{"pid":0},"codex:b":{"pid":0,"startedAt":5,)"
                     R"("writtenBy":2,"lastLineAt":1},"pi:c":{"pid":0,"guess":true},)"
                     R"("pi:d":{"pid":0,"guess":true,"writtenBy":2,"lastLineAt":1}}})",
                     {{"codex:b", {ProcessReference{}, false, false, {{2, 1}}}}}},
        KeptFileCase{"APidBeyond32Bits", R"({"schemaVersion":1,"sessions":{"codex:a":{"pid":4294967338}}})", {}},
        KeptFileCase{"AnotherSchema", R"({"schemaVersion":2,"sessions":{"codex:a":{"pid":42}}})", {}},
        KeptFileCase{"NoSchema", R"({"sessions":{"codex:a":{"pid":42}}})", {}},
        KeptFileCase{"SessionsNotAnObject", R"({"schemaVersion":1,"sessions":[]})", {}},
        KeptFileCase{"NotJson", R"({"schemaVersion":1,"sessions":{)", {}},
        KeptFileCase{"Empty", "", {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatchedProcesses, WritesTheFileWholeAndReadsItBack) {
  vessamire::testing::TemporaryDirectory data;
  EXPECT_TRUE(MatchedProcesses::read(data.path()).empty());
  const MatchedProcesses::Known known = {
      {"codex:a", {ProcessReference{42, 1765500000.25}}},
      {"codex:c", went(ProcessReference{})},
      {"pi:b", {ProcessReference{7, std::nullopt}, true}},
      {"codex:d", {ProcessReference{43, 1765500001.5}, false, false, {{787193100.125, 787193099.5}}}},
      {"codex:e", {ProcessReference{}, false, false, {{787193200.75, 787193000}}}},
      {"pi:f", {ProcessReference{}, false, false, {{787193300.5, 787193300.25, true}}}}};
  ASSERT_TRUE(MatchedProcesses::write(data.path(), known));
  EXPECT_EQ(MatchedProcesses::read(data.path()), known);
  EXPECT_EQ(vessamire::testing::contents(data / std::string(MatchedProcesses::fileName)), MatchedProcesses::encode(known));
  EXPECT_FALSE(MatchedProcesses::write(data / "missing/folder", known));
}

}  // namespace sessionProcessesTests
}  // namespace
}  // namespace vessamire::watch
