// Jump resolution over process tables written as values: which agent
// process wins, which application hosts it, and the hint when none does.
#include <gtest/gtest.h>

#include "Jump/JumpResolver.h"
#include "ProcessTables.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace jumpResolverTests {

using testing::runningProcess;

// Root of the usual parent chain: an agent has parent 101, the shell, whose parent is this pid.
constexpr int32_t terminalApp = 100;
// In the tests below uuidA belongs to the session being looked for and uuidB to some other
// session.
constexpr const char* uuidA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* uuidB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// The last activity matters to the resolver: a process that started after it is not a candidate
// unless it names the session. With the default of 1000, the usual process start of 5 is well
// before it.
AgentSession session(std::string id, AgentKind kind, std::optional<std::string> directory, Time lastActivityAt = 1000) {
  return AgentSession{.id = std::move(id),
                      .kind = kind,
                      .workingDirectory = std::move(directory),
                      .status = SessionStatus::working,
                      .startedAt = 10,
                      .lastActivityAt = lastActivityAt};
}

// A terminal application (pid 100) running a login shell (pid 101).
ProcessTable terminalWith(std::vector<RunningProcess> agents) {
  // Pid 100 is the one GUI application here, so an agent is hosted only if its parents lead to it.
  ProcessTable table{.processes = {runningProcess(terminalApp, 1, "Terminal"), runningProcess(101, terminalApp, "zsh")},
                     .guiApplicationPIDs = {terminalApp}};
  // Agents keep the order they were given in, which matters where two are equal in rank.
  for (auto& agent : agents) table.processes.push_back(std::move(agent));
  return table;
}

// Sets the two pids and nothing else, so comparing with it also checks that no focus URL, attached
// client or terminal context was reported.
JumpResolution ancestorTarget(int32_t agent) {
  return JumpResolution::application(JumpTarget{.applicationPID = terminalApp, .agentPID = agent});
}

// The −1 stands for no target and matches no pid in the tables. The reason for a failure is lost
// here, so tests that care about it compare the whole resolution.
int32_t agentOf(const JumpResolution& resolution) {
  return resolution.target() ? resolution.target()->agentPID : -1;
}

TEST(JumpFailureTest, HintsWordForWord) {
  EXPECT_EQ(JumpFailure::noHostApplication().hint(), "No window found");
  EXPECT_EQ(JumpFailure::noHostApplication("sshd").hint(), "No window (sshd)");
  EXPECT_EQ(JumpFailure::noWorkingDirectory().hint(), "Session has no directory");
  EXPECT_EQ(JumpFailure::noAgentProcess().hint(), "No matching local agent");
}

struct SessionIDCase {
  const char* label;
  AgentKind kind;
  std::vector<std::string> arguments;
  // Empty when the arguments name no session, which leaves the directory to decide whether the
  // process fits.
  std::optional<std::string> expected;
};

TEST(JumpResolverTest, SessionIDsNamedByArguments) {
  // Which words count depends on the kind of agent: "--resume" names a Claude Code session but not
  // a Codex one, which uses the bare word "resume" with a separate value. An empty value, or one
  // that looks like an option, names nothing, and reading stops at "--". A fork continues under a
  // new session, so the resumed identifier must not be taken as its own.
  const std::vector<SessionIDCase> cases = {
      {"claude resume", AgentKind::claudeCode, {"claude", "--resume", "abc"}, "abc"},
      {"claude short", AgentKind::claudeCode, {"claude", "-r", "abc"}, "abc"},
      {"claude session id joined", AgentKind::claudeCode, {"claude", "--session-id=abc"}, "abc"},
      {"claude resume joined", AgentKind::claudeCode, {"claude", "--resume=ID"}, "ID"},
      {"claude fork", AgentKind::claudeCode, {"claude", "--resume", "abc", "--fork-session"}, std::nullopt},
      {"claude value is an option", AgentKind::claudeCode, {"claude", "--resume", "--verbose"}, std::nullopt},
      {"claude empty value", AgentKind::claudeCode, {"claude", "--resume", ""}, std::nullopt},
      {"claude joined empty value", AgentKind::claudeCode, {"claude", "--resume="}, std::nullopt},
      {"after double dash", AgentKind::claudeCode, {"claude", "--", "--resume", "abc"}, std::nullopt},
      {"argv0 never read", AgentKind::claudeCode, {"--resume", "abc"}, std::nullopt},
      {"codex subcommand", AgentKind::codex, {"codex", "resume", "1234"}, "1234"},
      {"codex joined never", AgentKind::codex, {"codex", "resume=1234"}, std::nullopt},
      {"opencode session joined", AgentKind::openCode, {"opencode", "--session=ses_1"}, "ses_1"},
      {"opencode short", AgentKind::openCode, {"opencode", "-s", "ses_1"}, "ses_1"},
      {"cursor joined", AgentKind::cursor, {"cursor-agent", "--resume=c1"}, "c1"},
      {"pi session id", AgentKind::pi, {"pi", "--session-id", "p1"}, "p1"},
      {"pi session joined", AgentKind::pi, {"pi", "--session=p2"}, "p2"},
      {"claude options do not name a codex session", AgentKind::codex, {"codex", "--resume", "x"}, std::nullopt},
      {"grok never", AgentKind::grokBot, {"grok", "--session", "g"}, std::nullopt},
      {"warp never", AgentKind::warp, {"warp", "--resume", "w"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JumpResolver::sessionID(c.arguments, c.kind), c.expected) << c.label;
  }
}

TEST(JumpResolverTest, AgentUnderATerminalApplication) {
  auto agent = runningProcess(200, 101, "claude", {"claude"}, "/Users/dev/work/app", 5);
  // The URL has to travel from the agent's process into the target unchanged.
  agent.focusURL = "warp://focus/1";
  const auto resolution = JumpResolver::resolve(session("claude-code:s1", AgentKind::claudeCode, "/Users/dev/work/app"),
                                                terminalWith({agent}));
  EXPECT_EQ(resolution, JumpResolution::application(JumpTarget{
                            .applicationPID = terminalApp, .agentPID = 200, .focusURL = "warp://focus/1"}));
}

TEST(JumpResolverTest, ResumingAnotherSessionsUUIDIsNeverACandidate) {
  const auto ours = session(std::string("claude-code:") + uuidA, AgentKind::claudeCode, "/w/x/app");
  // Kind, directory and start time all fit, so the other session's UUID in the arguments is the
  // one thing that rules this process out.
  const auto other = runningProcess(200, 101, "claude", {"claude", "--resume", uuidB}, "/w/x/app", 5);
  EXPECT_EQ(JumpResolver::resolve(ours, terminalWith({other})), JumpResolution::unavailable(JumpFailure::noAgentProcess()));
  // A resume by a name that is no UUID may still be this session.
  const auto named = runningProcess(200, 101, "claude", {"claude", "--resume", "my-work"}, "/w/x/app", 5);
  EXPECT_EQ(JumpResolver::resolve(ours, terminalWith({named})), ancestorTarget(200));
  // What the host knows of a pid overrides the arguments, both ways.
  EXPECT_EQ(JumpResolver::resolve(ours, terminalWith({other}), {{200, uuidA}}), ancestorTarget(200));
  // Names no session itself, so its directory would make it a candidate. The pid's entry in the
  // third argument has to rule it out.
  const auto plain = runningProcess(200, 101, "claude", {"claude"}, "/w/x/app", 5);
  EXPECT_EQ(JumpResolver::resolve(ours, terminalWith({plain}), {{200, uuidB}}),
            JumpResolution::unavailable(JumpFailure::noAgentProcess()));
}

struct RankCase {
  const char* label;
  std::vector<RunningProcess> agents;
  // The pid expected to win; the losing process is in the same row, so a wrong choice shows as the
  // other pid.
  int32_t winner;
};

TEST(JumpResolverTest, RankingOfCandidates) {
  // Last activity is 1000, so in the rows below a start of 1001 is too late.
  const auto ours = session("codex:1234", AgentKind::codex, "/Users/dev/work/app", 1000);
  // The criteria apply in order: naming the session, exact directory, having a host, a known
  // start, the later start, the larger pid. Several rows favour the loser on a later criterion.
  // The nested process starts at 5 against 4, and the one without a host has both the later start
  // and the larger pid, yet both lose. Parent 999 is not in the table, so that chain ends without
  // a host.
  const std::vector<RankCase> cases = {
      {"naming the session beats the exact directory",
       {runningProcess(200, 101, "codex", {"codex"}, "/Users/dev/work/app", 5),
        runningProcess(201, 101, "codex", {"codex", "resume", "1234"}, "/elsewhere", 5)},
       201},
      {"exact directory beats nested",
       {runningProcess(200, 101, "codex", {"codex"}, "/Users/dev/work/app/src", 5),
        runningProcess(201, 101, "codex", {"codex"}, "/Users/dev/work/app", 4)},
       201},
      {"a host application beats none",
       {runningProcess(200, 101, "codex", {"codex"}, "/Users/dev/work/app", 5),
        runningProcess(201, 999, "codex", {"codex"}, "/Users/dev/work/app", 6)},
       200},
      {"started before the last activity beats an unknown start",
       {runningProcess(200, 101, "codex", {"codex"}, "/Users/dev/work/app", std::nullopt),
        runningProcess(201, 101, "codex", {"codex"}, "/Users/dev/work/app", 5)},
       201},
      {"the later start wins",
       {runningProcess(200, 101, "codex", {"codex"}, "/Users/dev/work/app", 7),
        runningProcess(201, 101, "codex", {"codex"}, "/Users/dev/work/app", 5)},
       200},
      {"on equal starts the larger pid wins",
       {runningProcess(201, 101, "codex", {"codex"}, "/Users/dev/work/app", 5),
        runningProcess(200, 101, "codex", {"codex"}, "/Users/dev/work/app", 5)},
       201},
      {"started after the last activity is no candidate",
       {runningProcess(200, 101, "codex", {"codex"}, "/Users/dev/work/app", 1001),
        runningProcess(201, 101, "codex", {"codex"}, "/Users/dev/work/app", 3)},
       201},
      {"unless it names the session",
       {runningProcess(200, 101, "codex", {"codex", "resume", "1234"}, "/Users/dev/work/app", 1001),
        runningProcess(201, 101, "codex", {"codex"}, "/Users/dev/work/app", 3)},
       200},
      {"an agent of another kind is never a candidate",
       {runningProcess(200, 101, "claude", {"claude"}, "/Users/dev/work/app", 5),
        runningProcess(201, 101, "codex", {"codex"}, "/Users/dev/work/app/deeper", 3)},
       201},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(agentOf(JumpResolver::resolve(ours, terminalWith(c.agents))), c.winner) << c.label;
  }
  // Equal in every rank position (the same pid listed twice): the first in
  // table order wins.
  auto first = runningProcess(200, 101, "codex", {"codex"}, "/Users/dev/work/app", 5);
  // An exact copy apart from the URL, which plays no part in the ranking and serves to tell which
  // of the two was taken.
  auto second = first;
  second.focusURL = "second";
  const auto resolution = JumpResolver::resolve(ours, terminalWith({first, second}));
  ASSERT_TRUE(resolution.target());
  // An empty URL means the first one was chosen; the second would have brought its own.
  EXPECT_EQ(resolution.target()->focusURL, std::nullopt);
}

struct DirectoryCase {
  const char* session;
  const char* process;
  // Whether the process may stand for the session on the strength of its directory alone.
  bool candidate;
};

TEST(JumpResolverTest, DirectoryRelations) {
  // Nesting counts both ways, with the process inside the session's directory or around it, and
  // extra slashes are ignored. The outer directory must be deep enough: "/Users/dev/work" with
  // three components matches, while "/Users/dev" and "/srv/x" with two do not. Otherwise a process
  // started in a home folder would fit each session below it.
  const std::vector<DirectoryCase> cases = {
      {"/Users/dev/work/app", "/Users/dev/work/app", true},
      {"/Users/dev/work/app", "/Users/dev/work/app/src", true},
      {"/Users/dev/work/app/src", "/Users/dev/work", true},
      {"/Users/dev/work/app/", "//Users/dev//work/app", true},
      {"/Users/dev", "/Users/dev/x", false},
      {"/srv/x", "/srv/x/y", false},
      {"/Users/dev/work/app", "/", false},
      {"/Users/dev/work/app", "/Users/dev/other/app", false},
  };
  for (const auto& c : cases) {
    const auto agent = runningProcess(200, 101, "codex", {"codex"}, c.process, 5);
    const auto resolution = JumpResolver::resolve(session("codex:9", AgentKind::codex, c.session), terminalWith({agent}));
    // The process is alone in its table, so the result depends on the directories and not on
    // ranking.
    EXPECT_EQ(agentOf(resolution), c.candidate ? 200 : -1) << c.session << " and " << c.process;
  }
}

TEST(JumpResolverTest, FailuresWithoutAnAgent) {
  const auto shell = terminalWith({});
  EXPECT_EQ(JumpResolver::resolve(session("codex:1", AgentKind::codex, std::nullopt), shell),
            JumpResolution::unavailable(JumpFailure::noWorkingDirectory()));
  // The root directory is treated like a missing one, not as a directory that holds everything.
  EXPECT_EQ(JumpResolver::resolve(session("codex:1", AgentKind::codex, "/"), shell),
            JumpResolution::unavailable(JumpFailure::noWorkingDirectory()));
  // With a usable directory the failure moves on to the missing agent, as the table has just the
  // terminal and its shell.
  EXPECT_EQ(JumpResolver::resolve(session("codex:1", AgentKind::codex, "/a/b/c"), shell),
            JumpResolution::unavailable(JumpFailure::noAgentProcess()));
}

TEST(JumpResolverTest, NoWindowHintsNameTheTopOfTheChain) {
  // The identifier after the colon is no UUID and no process names it, so the agents here are
  // found by directory.
  const auto ours = session("claude-code:s", AgentKind::claudeCode, "/home/dev/src/app");
  struct Case {
    const char* label;
    std::vector<RunningProcess> processes;
    JumpFailure failure;
  };
  // The agent is found in each row, but no table lists a GUI application, so the search for a host
  // climbs to the top. The top process is named if it tells the user something, as sshd and tmux
  // do. A shell, the agent itself or another process of the same kind gives the plain hint;
  // "Claude" counts as the same kind despite its capital.
  const std::vector<Case> cases = {
      {"over ssh",
       {runningProcess(50, 1, "sshd"), runningProcess(51, 50, "bash"),
        runningProcess(52, 51, "claude", {"claude"}, "/home/dev/src/app", 5)},
       JumpFailure::noHostApplication("sshd")},
      {"a shell at the top",
       {runningProcess(51, 1, "bash"), runningProcess(52, 51, "claude", {"claude"}, "/home/dev/src/app", 5)},
       JumpFailure::noHostApplication()},
      {"the agent alone", {runningProcess(52, 1, "claude", {"claude"}, "/home/dev/src/app", 5)},
       JumpFailure::noHostApplication()},
      {"a same-kind agent at the top",
       {runningProcess(51, 1, "Claude"), runningProcess(52, 51, "claude", {"claude"}, "/home/dev/src/app", 5)},
       JumpFailure::noHostApplication()},
      {"a multiplexer without a client",
       {runningProcess(40, 1, "tmux"), runningProcess(41, 40, "zsh"),
        runningProcess(52, 41, "claude", {"claude"}, "/home/dev/src/app", 5)},
       JumpFailure::noHostApplication("tmux")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JumpResolver::resolve(ours, ProcessTable{.processes = c.processes}), JumpResolution::unavailable(c.failure))
        << c.label;
  }
}

TEST(JumpResolverTest, AgentUnderTmuxIsReachedThroughTheLatestAttachedClient) {
  // The server was started by launchd; two clients are attached from two
  // terminal applications, the second one later.
  auto earlyClient = runningProcess(301, 300, "tmux", {"tmux", "attach"}, std::nullopt, 20);
  // Device of the client that must lose, having started at 20 against 30.
  earlyClient.tty = "ttys001";
  // Its parents lead through shell 310 to application 309, and its start of 30 makes it the latest
  // client.
  auto lateClient = runningProcess(311, 310, "tmux", {"tmux", "attach"}, std::nullopt, 30);
  lateClient.tty = "ttys002";
  auto lateShell = runningProcess(310, 309, "zsh");
  // The context is reported by the client's shell and carries a device of its own, to show which
  // one ends up in the target.
  lateShell.terminalContext = LifecycleTerminalContext{.kittyWindowID = "7", .tty = "ttys009"};
  auto iterm = runningProcess(309, 1, "iTerm2");
  iterm.focusURL = "iterm://window/2";
  auto agent = runningProcess(402, 401, "claude", {"claude"}, "/home/dev/src/app", 5);
  // The device of the agent's pane inside tmux. It must not reach the target, because no window of
  // the terminal application has it.
  agent.tty = "ttys100";
  // The agent's parents are 401 and the tmux server 400, whose parent is 1, so climbing from the
  // agent finds no application. The search has to start again from the attached clients.
  const ProcessTable table{
      .processes = {runningProcess(300, 1, "Terminal"), earlyClient, iterm, lateShell, lateClient,
                    runningProcess(400, 1, "tmux", {"tmux"}, std::nullopt, 1), runningProcess(401, 400, "zsh"), agent},
      .guiApplicationPIDs = {300, 309}};
  const auto resolution =
      JumpResolver::resolve(session("claude-code:s", AgentKind::claudeCode, "/home/dev/src/app"), table);
  // The target is put together from several processes: the application and its URL from 309, the
  // window identifier from shell 310, and the device from client 311. The client's "ttys002"
  // replaces the shell's "ttys009".
  EXPECT_EQ(resolution,
            JumpResolution::application(JumpTarget{
                .applicationPID = 309,
                .agentPID = 402,
                .route = JumpTarget::AttachedClient{"tmux"},
                .focusURL = "iterm://window/2",
                .terminalContext = LifecycleTerminalContext{.kittyWindowID = "7", .tty = "ttys002"},
            }));
}

TEST(JumpResolverTest, TerminalContextOfAnAncestorRoute) {
  auto shell = runningProcess(101, terminalApp, "zsh");
  shell.tty = "ttys004";
  auto agent = runningProcess(200, 101, "claude", {"claude"}, "/home/dev/src/app", 5);
  // The steps below change processes by index, 1 being the shell and 2 the agent, so this order
  // has to stay.
  ProcessTable table{.processes = {runningProcess(terminalApp, 1, "Terminal"), shell, agent},
                     .guiApplicationPIDs = {terminalApp}};
  const auto ours = session("claude-code:s", AgentKind::claudeCode, "/home/dev/src/app");
  // The nearest device along the chain when neither the agent nor a
  // reported context has one.
  ASSERT_TRUE(JumpResolver::resolve(ours, table).target());
  // Neither the agent nor a reported context has a device, so the shell's is used and a context is
  // made just to hold it.
  EXPECT_EQ(JumpResolver::resolve(ours, table).target()->terminalContext,
            LifecycleTerminalContext{.tty = "ttys004"});
  // Nothing known at all: no context.
  table.processes[1].tty = std::nullopt;
  // With the shell's device gone as well, the result is no context at all and not one with empty
  // fields.
  EXPECT_EQ(JumpResolver::resolve(ours, table).target()->terminalContext, std::nullopt);
  // A reported context keeps its device unless the agent has its own.
  table.processes[2].terminalContext = LifecycleTerminalContext{.listenAddress = "unix:/tmp/kitty", .tty = "ttys007"};
  EXPECT_EQ(JumpResolver::resolve(ours, table).target()->terminalContext,
            (LifecycleTerminalContext{.listenAddress = "unix:/tmp/kitty", .tty = "ttys007"}));
  // The agent now has a device of its own, which outranks the reported one.
  table.processes[2].tty = "ttys008";
  // Only the device is replaced; the listen address of the reported context has to survive.
  EXPECT_EQ(JumpResolver::resolve(ours, table).target()->terminalContext,
            (LifecycleTerminalContext{.listenAddress = "unix:/tmp/kitty", .tty = "ttys008"}));
}

TEST(JumpResolverTest, CursorWorkersAndTheCursorApplication) {
  const auto ours = session("cursor:c1", AgentKind::cursor, "/Users/dev/work/app");
  // Its parent is pid 1, so there is no shell or terminal above it, which is what sets a
  // background worker apart from a session in a terminal.
  const auto worker = runningProcess(500, 1, "cursor-agent", {"cursor-agent"}, "/Users/dev/work/app", 5);
  ProcessTable table{.processes = {worker}};
  EXPECT_TRUE(JumpResolver::isBackgroundWorker(worker, AgentKind::cursor, table));
  // The same process is no worker when asked about for another kind of agent.
  EXPECT_FALSE(JumpResolver::isBackgroundWorker(worker, AgentKind::claudeCode, table));
  // The worker was found, so the failure is the missing host and not a missing agent.
  EXPECT_EQ(JumpResolver::resolve(ours, table), JumpResolution::unavailable(JumpFailure::noHostApplication()));

  // Two running applications, started at 3 and 4, so that a choice has to be made between them.
  table.processes.push_back(runningProcess(600, 1, "Cursor", {}, std::nullopt, 3));
  table.processes.push_back(runningProcess(601, 1, "Cursor", {}, std::nullopt, 4));
  // The name alone is not enough to host a session; the pids must be listed as GUI applications
  // too.
  table.guiApplicationPIDs = {600, 601};
  // The later start wins, as it does among agents. The target gives 601 as the agent as well, so
  // worker 500 does not appear in it.
  EXPECT_EQ(JumpResolver::resolve(ours, table),
            JumpResolution::application(JumpTarget{.applicationPID = 601, .agentPID = 601}));

  // A terminal session of cursor-agent is no worker.
  const auto inTerminal = runningProcess(200, 101, "cursor-agent", {"cursor-agent"}, "/Users/dev/work/app", 5);
  // The same program under shell 101 has a terminal above it and is resolved through its parents
  // like other agents.
  EXPECT_FALSE(JumpResolver::isBackgroundWorker(inTerminal, AgentKind::cursor, terminalWith({inTerminal})));
  EXPECT_EQ(JumpResolver::resolve(ours, terminalWith({inTerminal})), ancestorTarget(200));
}

TEST(JumpResolverTest, DuplicatePidsAndApplicationAgents) {
  // Parent lookups use the first process listed with a pid.
  const ProcessTable table{.processes = {runningProcess(101, terminalApp, "zsh"), runningProcess(101, 1, "sshd"),
                                         runningProcess(terminalApp, 1, "Terminal"),
                                         runningProcess(200, 101, "codex", {"codex"}, "/a/b/c", 5)},
                           .guiApplicationPIDs = {terminalApp}};
  // The first entry for 101 leads to the terminal. The second, sshd under pid 1, would end the
  // climb without a host.
  EXPECT_EQ(JumpResolver::resolve(session("codex:1", AgentKind::codex, "/a/b/c"), table), ancestorTarget(200));
  // An agent that is itself a GUI application hosts itself.
  const ProcessTable application{.processes = {runningProcess(700, 1, "opencode", {"opencode"}, "/a/b/c", 5)},
                                 .guiApplicationPIDs = {700}};
  // The climb begins at the agent itself, not at its parent, so both pids of the target are 700.
  EXPECT_EQ(JumpResolver::resolve(session("opencode:1", AgentKind::openCode, "/a/b/c"), application),
            JumpResolution::application(JumpTarget{.applicationPID = 700, .agentPID = 700}));
}

TEST(JumpResolverTest, ParentLoopsEndTheWalk) {
  // Processes 60 and 61 name each other as parent, so a climb that didn't remember the pids it had
  // visited would not end.
  const ProcessTable table{.processes = {runningProcess(60, 61, "screen"), runningProcess(61, 60, "sshd"),
                                         runningProcess(62, 61, "codex", {"codex"}, "/a/b/c", 5)}};
  // From 62 the climb meets 61 and then 60, whose parent 61 was seen before. It stops there, so
  // "screen" counts as the top and is named, not "sshd".
  EXPECT_EQ(JumpResolver::resolve(session("codex:1", AgentKind::codex, "/a/b/c"), table),
            JumpResolution::unavailable(JumpFailure::noHostApplication("screen")));
}

}  // namespace jumpResolverTests
}  // namespace
}  // namespace vessamire
