// Session hosts over process tables, panes, pane matches and focus
// listings written as values: which applications show each session, on
// what surface, how certain that is, and why a session has no host.
#include "Watching/SessionHosts.h"

#include <gtest/gtest.h>

#include "ProcessTables.h"
#include "Terminal/PaneMatcher.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sessionHostsTests {

using testing::runningProcess;
using SessionHosts::Unplaced;

// Child PIDs extend the application's number: 101 and 102 sit below 100, 201 and 202 below 200. An
// expected application set can therefore be read straight off the PIDs a test uses.
constexpr int32_t terminalApp = 100;
constexpr int32_t itermApp = 200;
// The same id serves as the pane's host, the key of its focus listing and the id inside the
// expected pane surface. If the first two differ, the pane counts as not listed and its focus
// stays unknown.
constexpr const char* server = "tmux-default";
// Four path components: home, dev, src, app. The nesting test depends on that count, since
// /home/dev/src shares three of them and /home/dev shares two.
constexpr const char* project = "/home/dev/src/app";

// The last activity at 1000 is the limit for an agent's start: agents from the helper below start
// at 5 and fit, while one started at 2000 is too late. Pass std::nullopt for a session that has no
// directory.
AgentSession session(std::string id, std::optional<std::string> directory = project,
                     SessionStatus status = SessionStatus::working) {
  return AgentSession{.id = std::move(id),
                      .kind = AgentKind::claudeCode,
                      .workingDirectory = std::move(directory),
                      .status = status,
                      .startedAt = 10,
                      .lastActivityAt = 1000};
}

// Name and argument are both "claude" and the start time is 5, well before the sessions' last
// activity, so the start time does not rule these agents out.
RunningProcess agent(int32_t pid, int32_t parent, std::optional<std::string> directory = project) {
  return runningProcess(pid, parent, "claude", {"claude"}, std::move(directory), 5);
}

// Terminal (100) and iTerm (200), each with a login shell (101, 201) and
// a tmux client (102, 202) attached to a server that launchd started
// (300), whose panes' shells are 301 and 311.
ProcessTable tmuxTable(std::vector<RunningProcess> more = {}) {
  // The server 300 hangs off PID 1, so walking up from its panes meets no application, and only a
  // client leads to one: 102 to 101 to 100, or 202 to 201 to 200. The clients start at 20 and 30,
  // which makes iTerm's the later one; the detached case depends on that order.
  ProcessTable table{.processes = {runningProcess(terminalApp, 1, "Terminal"),
                                   runningProcess(101, terminalApp, "zsh"),
                                   runningProcess(102, 101, "tmux", {"tmux", "attach"}, std::nullopt, 20),
                                   runningProcess(itermApp, 1, "iTerm2"),
                                   runningProcess(201, itermApp, "zsh"),
                                   runningProcess(202, 201, "tmux", {"tmux", "attach"}, std::nullopt, 30),
                                   runningProcess(300, 1, "tmux", {"tmux", "new"}, std::nullopt, 1),
                                   runningProcess(301, 300, "zsh"),
                                   runningProcess(311, 300, "zsh")},
                     .guiApplicationPIDs = {terminalApp, itermApp}};
  // Extra processes go after the fixed ones and keep the order given. Tests that list agents in
  // reverse or repeat a PID depend on this.
  for (auto& process : more) table.processes.push_back(std::move(process));
  return table;
}

// The root is the PID at the top of the pane's process tree, for example shell 301 for agent 302.
// The agent has to be that process or a descendant of it for the fixture to be consistent.
HostedPane pane(std::string id, int32_t root, std::string host = server, MultiplexerKind kind = MultiplexerKind::tmux) {
  return HostedPane{.host = std::move(host), .kind = kind, .paneID = std::move(id), .stableID = std::nullopt,
                    .rootPID = root};
}

PaneMatch hosted(const HostedPane& on, int32_t agentPID) {
  return PaneMatch::hosted(HostedTarget{.pane = on, .agentPID = agentPID});
}

// Builds the listing of one server; a test with two servers merges two of these. In an entry,
// std::nullopt for the clients means they are not known, while an empty list means that no client
// shows the pane, and the two lead to different results.
SessionHosts::FocusListings listing(std::map<std::string, PaneFocusListing::Entry> panes,
                                    std::string host = server) {
  return {{std::move(host), PaneFocusListing{.panes = std::move(panes)}}};
}

// The surface carries the tmux server id, so hosts on another multiplexer are written out in full.
// An empty focus means unknown, and certain is false for hosts worked out from an ambiguous match.
SessionHost paneHost(std::set<int32_t> apps, int32_t agentPID, std::optional<PaneFocus> focus,
                     bool certain = true) {
  return SessionHost{.applicationPIDs = std::move(apps),
                     .agentPID = agentPID,
                     .surface = SessionHost::Pane{server, focus},
                     .isCertain = certain};
}

// The other map stays empty, so comparing a whole Found also proves that the session is not
// reported as hosted and unplaced at once.
SessionHosts::Found hostOnly(const std::string& id, SessionHost host) { return {.hosts = {{id, std::move(host)}}}; }
SessionHosts::Found unplacedOnly(const std::string& id, Unplaced reason) { return {.unplaced = {{id, reason}}}; }

TEST(SessionHosts, UnplacedRawValuesAreTheCaseNames) {
  EXPECT_EQ(enumFromRaw<Unplaced>("noApplication"), Unplaced::noApplication);
  // Lookup is case-sensitive and takes whole names: a capital first letter fails, and so does
  // "ambiguous" as a short form of ambiguousMatch.
  EXPECT_EQ(enumFromRaw<Unplaced>("NoApplication"), std::nullopt);
  EXPECT_EQ(enumFromRaw<Unplaced>("ambiguous"), std::nullopt);
  // Runs over every case, so a newly added reason has its round trip checked without a change
  // here.
  for (const auto reason : allCases<Unplaced>()) EXPECT_EQ(enumFromRaw<Unplaced>(rawValue(reason)), reason);
  EXPECT_EQ(rawValue(Unplaced::agentIsApplication), "agentIsApplication");
}

// Table, pane and match stay fixed and only the focus listing varies, so each difference in the
// result comes from the listing.
TEST(SessionHosts, HostedPaneIsShownByTheApplicationsOfItsClients) {
  const HostedPane first = pane("%1", 301);
  const auto table = tmuxTable({agent(302, 301)});
  const SessionHosts::Matches matches{{"s", hosted(first, 302)}};

  struct Case {
    const char* label;
    SessionHosts::FocusListings focus;
    SessionHosts::Found expected;
  };
  // Listed clients are followed up to their applications: 102 gives Terminal and 202 gives iTerm,
  // while 999 is not in the table and gives none. An empty client list leaves the session
  // unplaced. Where clients are not known, every tmux program in the table is tried instead;
  // server 300 is one of them but has no application above it, which leaves Terminal and iTerm.
  const std::vector<Case> cases{
      {"clients in two terminals",
       listing({{"%1", {PaneFocus::active, std::vector<int32_t>{102, 202}}}}),
       hostOnly("s", paneHost({terminalApp, itermApp}, 302, PaneFocus::active))},
      {"one client, the jump's application not added",
       listing({{"%1", {PaneFocus::visible, std::vector<int32_t>{102}}}}),
       hostOnly("s", paneHost({terminalApp}, 302, PaneFocus::visible))},
      {"a client outside every application", listing({{"%1", {PaneFocus::hidden, std::vector<int32_t>{999}}}}),
       unplacedOnly("s", Unplaced::noApplication)},
      {"no client shows the pane", listing({{"%1", {PaneFocus::hidden, std::vector<int32_t>{}}}}),
       unplacedOnly("s", Unplaced::noApplication)},
      {"server not listed: every tmux client, focus unknown", {},
       hostOnly("s", paneHost({terminalApp, itermApp}, 302, std::nullopt))},
      {"pane not listed: every tmux client, focus unknown", listing({{"%9", {PaneFocus::active, std::nullopt}}}),
       hostOnly("s", paneHost({terminalApp, itermApp}, 302, std::nullopt))},
      {"entry without clients keeps its focus", listing({{"%1", {PaneFocus::active, std::nullopt}}}),
       hostOnly("s", paneHost({terminalApp, itermApp}, 302, PaneFocus::active))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SessionHosts::find({session("s")}, table, {first}, matches, c.focus), c.expected) << c.label;
  }
}

TEST(SessionHosts, JumpApplicationJoinsOnlyWhenTheListingNamesNoClients) {
  // The server runs inside Terminal under a renamed binary, so only the
  // jump (the application above the agent) finds Terminal; iTerm holds a
  // tmux client of its own.
  ProcessTable table{.processes = {runningProcess(terminalApp, 1, "Terminal"), runningProcess(101, terminalApp, "zsh"),
                                   runningProcess(102, 101, "tmux-next"), runningProcess(103, 102, "zsh"),
                                   agent(104, 103), runningProcess(itermApp, 1, "iTerm2"),
                                   runningProcess(201, itermApp, "zsh"),
                                   runningProcess(202, 201, "tmux", {"tmux", "attach"})},
                     .guiApplicationPIDs = {terminalApp, itermApp}};
  // The pane's root is shell 103 below the renamed server, so the jump climbs from agent 104
  // through 103, 102 and 101 to Terminal.
  const HostedPane first = pane("%1", 103);
  const SessionHosts::Matches matches{{"s", hosted(first, 104)}};

  // With no listing both sources count: client 202 brings iTerm and the jump brings Terminal.
  EXPECT_EQ(SessionHosts::find({session("s")}, table, {first}, matches, {}),
            hostOnly("s", paneHost({terminalApp, itermApp}, 104, std::nullopt)));
  // Terminal is still above the agent here, but the listing names 202 as the sole client, so the
  // jump adds nothing and iTerm stands alone.
  EXPECT_EQ(SessionHosts::find({session("s")}, table, {first}, matches,
                               listing({{"%1", {PaneFocus::active, std::vector<int32_t>{202}}}})),
            hostOnly("s", paneHost({itermApp}, 104, PaneFocus::active)));
  // Without any application to show it, and none above the agent either.
  table.guiApplicationPIDs = {};
  // The processes are unchanged; they merely no longer count as applications, so both the client
  // search and the jump come up empty.
  EXPECT_EQ(SessionHosts::find({session("s")}, table, {first}, matches, {}),
            unplacedOnly("s", Unplaced::noApplication));
}

TEST(SessionHosts, HerdrPaneWithoutClientListCountsEveryHerdrClient) {
  // Herdr lists no clients: every running "herdr" program's application
  // counts, whatever its letter case; tmux clients do not.
  const auto table = tmuxTable({runningProcess(210, 201, "Herdr"), runningProcess(400, 1, "herdr"),
                                runningProcess(401, 400, "zsh"), agent(402, 401)});
  // Three programs could mislead the search. "Herdr" 210 runs below iTerm's shell and must count,
  // "herdr" 400 hangs off PID 1 and adds no application, and tmux client 102 would wrongly add
  // Terminal if multiplexer kinds were mixed.
  const HostedPane herdrPane = pane("w1-p1", 401, "herdr", MultiplexerKind::herdr);
  const auto found =
      SessionHosts::find({session("s")}, table, {herdrPane}, {{"s", hosted(herdrPane, 402)}},
                         listing({{"w1-p1", {PaneFocus::active, std::nullopt}}}, "herdr"));
  EXPECT_EQ(found, hostOnly("s", SessionHost{.applicationPIDs = {itermApp},
                                             .agentPID = 402,
                                             .surface = SessionHost::Pane{"herdr", PaneFocus::active}}));
}

TEST(SessionHosts, AgentThatIsItsOwnApplicationIsNeverPlaced) {
  auto table = tmuxTable({agent(500, 1)});
  // Marking the agent's own PID as an application is what triggers the reason; the table is
  // otherwise an ordinary one.
  table.guiApplicationPIDs.insert(500);
  const HostedPane first = pane("%1", 500);
  // The reason must win over every match kind tried, even a hosted pane whose listed client 102
  // would otherwise lead to Terminal.
  for (const auto& match : {hosted(first, 500), PaneMatch::notHosted(), PaneMatch::ambiguous()}) {
    EXPECT_EQ(SessionHosts::find({session("s")}, table, {first}, {{"s", match}},
                                 listing({{"%1", {PaneFocus::active, std::vector<int32_t>{102}}}})),
              unplacedOnly("s", Unplaced::agentIsApplication));
  }
}

TEST(SessionHosts, WithoutAPaneTheJumpDecides) {
  // Under the tmux server, reached through iTerm's later client: detached.
  const auto underTmux = tmuxTable({agent(302, 301)});
  // In Terminal's own window: window.
  const auto inWindow = tmuxTable({agent(105, 101)});
  // The application comes from client 202, started at 30, rather than client 102, started at 20.
  // The surface is Detached because the agent runs below the tmux server and not in a window of
  // iTerm.
  const SessionHost detached{.applicationPIDs = {itermApp}, .agentPID = 302, .surface = SessionHost::Detached{}};
  const SessionHost window{.applicationPIDs = {terminalApp}, .agentPID = 105, .surface = SessionHost::Window{}};

  // The last element is an empty optional and leaves the session out of the match map. A missing
  // entry must act just like notHosted and none, and leave the decision to the jump.
  for (const auto& match : std::vector<std::optional<PaneMatch>>{PaneMatch::notHosted(), PaneMatch::none(), {}}) {
    SessionHosts::Matches matches;
    if (match) matches.emplace("s", *match);
    EXPECT_EQ(SessionHosts::find({session("s")}, underTmux, {}, matches, {}), hostOnly("s", detached));
    EXPECT_EQ(SessionHosts::find({session("s")}, inWindow, {}, matches, {}), hostOnly("s", window));
  }
}

TEST(SessionHosts, KnownAgentsShowTwoSessionsInOneFolderInTheirOwnWindows) {
  // Two Claude Code agents in one folder, one in Terminal's window and one
  // in iTerm's; Claude Code's records tell which runs which session.
  const auto table = tmuxTable({agent(105, 101), agent(205, 201)});
  const std::vector<AgentSession> sessions = {session("claude-code:a"), session("claude-code:b")};
  // The values are session ids without the "claude-code:" prefix that the sessions themselves
  // carry, so "a" stands for "claude-code:a".
  const SessionHosts::SessionOfAgent known = {{105, "a"}, {205, "b"}};
  // The same map has to go to both the matcher and find: the matcher uses it to settle the
  // pairing, and find to pick the right agent of the two. The last check of this test leaves it
  // out of both calls.
  const auto matches = PaneMatcher::match(sessions, {}, table, known);
  // No panes were passed, so an agent that is known for certain still comes out as not hosted,
  // which sends find to the jump.
  EXPECT_EQ(matches.at("claude-code:a"), PaneMatch::notHosted());
  const SessionHost inTerminal{.applicationPIDs = {terminalApp}, .agentPID = 105, .surface = SessionHost::Window{}};
  const SessionHost inITerm{.applicationPIDs = {itermApp}, .agentPID = 205, .surface = SessionHost::Window{}};
  EXPECT_EQ(SessionHosts::find(sessions, table, {}, matches, {}, known),
            (SessionHosts::Found{.hosts = {{"claude-code:a", inTerminal}, {"claude-code:b", inITerm}}}));
  // resolve returns just the hosts of find, without the reasons for unplaced sessions.
  EXPECT_EQ(SessionHosts::resolve(sessions, table, {}, matches, {}, known),
            (std::map<std::string, SessionHost>{{"claude-code:a", inTerminal}, {"claude-code:b", inITerm}}));
  // Without them the two agents fit both sessions equally, and no
  // application shows both.
  EXPECT_EQ(SessionHosts::find(sessions, table, {}, PaneMatcher::match(sessions, {}, table), {}),
            (SessionHosts::Found{.unplaced = {{"claude-code:a", Unplaced::ambiguousMatch},
                                              {"claude-code:b", Unplaced::ambiguousMatch}}}));
}

TEST(SessionHosts, JumpFailuresNameTheReason) {
  // Neither this table nor the next marks any process as an application, so the walk up from agent
  // 702 ends with nothing found. An sshd on the way does not change the reason.
  const ProcessTable underSSH{
      .processes = {runningProcess(700, 1, "sshd"), runningProcess(701, 700, "zsh"), agent(702, 701)}};
  const ProcessTable underShell{.processes = {runningProcess(701, 1, "zsh"), agent(702, 701)}};
  struct Case {
    const char* label;
    AgentSession session;
    ProcessTable table;
    Unplaced expected;
  };
  // The first case does have agent 302 running, but without a directory the session cannot be tied
  // to it, so the reason equals that of a table with no agent at all.
  const std::vector<Case> cases{
      {"no working directory", session("s", std::nullopt), tmuxTable({agent(302, 301)}), Unplaced::noAgentProcess},
      {"no agent process", session("s"), tmuxTable(), Unplaced::noAgentProcess},
      {"no application, under sshd", session("s"), underSSH, Unplaced::noApplication},
      {"no application, nothing named", session("s"), underShell, Unplaced::noApplication},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SessionHosts::find({c.session}, c.table, {}, {{"s", PaneMatch::none()}}, {}),
              unplacedOnly("s", c.expected))
        << c.label;
  }
}

// Each candidate agent gets a host of its own and the results are combined, always marked
// uncertain. Applications must be common to all candidates. Equal surfaces are kept, panes of one
// server merge their focus so that active beats hidden, and differing surfaces become Detached.
// The expected agent is the one with the lower PID: 302 is chosen even where 312 is listed first.
TEST(SessionHosts, AmbiguousSessionGetsTheHostCommonToItsCandidates) {
  const HostedPane first = pane("%1", 301);
  const HostedPane second = pane("%2", 311);
  const SessionHosts::Matches matches{{"s", PaneMatch::ambiguous()}};
  // Client 102 alone shows the panes, so each pane candidate leads to Terminal and a common
  // application exists.
  const auto clients = std::vector<int32_t>{102};

  // Two agents in panes of one server, one active and one hidden.
  EXPECT_EQ(SessionHosts::find({session("s")}, tmuxTable({agent(312, 311), agent(302, 301)}), {first, second},
                               matches,
                               listing({{"%1", {PaneFocus::hidden, clients}}, {"%2", {PaneFocus::active, clients}}})),
            hostOnly("s", paneHost({terminalApp}, 302, PaneFocus::active, false)));
  // Hidden and unknown focus combine to unknown.
  EXPECT_EQ(SessionHosts::find({session("s")}, tmuxTable({agent(302, 301), agent(312, 311)}), {first, second},
                               matches, listing({{"%1", {PaneFocus::hidden, clients}}})),
            hostOnly("s", paneHost({terminalApp}, 302, std::nullopt, false)));
  // One in a pane shown by Terminal, one in Terminal's own window.
  EXPECT_EQ(SessionHosts::find({session("s")}, tmuxTable({agent(302, 301), agent(105, 101)}), {first}, matches,
                               listing({{"%1", {PaneFocus::active, clients}}})),
            hostOnly("s", SessionHost{.applicationPIDs = {terminalApp},
                                      .agentPID = 105,
                                      .surface = SessionHost::Detached{},
                                      .isCertain = false}));
  // Two windows of Terminal.
  EXPECT_EQ(SessionHosts::find({session("s")}, tmuxTable({agent(105, 101), agent(106, 101)}), {}, matches, {}),
            hostOnly("s", SessionHost{.applicationPIDs = {terminalApp},
                                      .agentPID = 105,
                                      .surface = SessionHost::Window{},
                                      .isCertain = false}));
  // Panes of two servers, both shown in Terminal.
  const HostedPane elsewhere = pane("%1", 311, "tmux-other");
  // Both panes are called "%1" and differ only in their server, so each needs a listing under its
  // own server id. The keys differ, so the merge keeps both.
  auto focus = listing({{"%1", {PaneFocus::active, clients}}});
  focus.merge(listing({{"%1", {PaneFocus::active, clients}}}, "tmux-other"));
  // Both panes are active in Terminal, yet one pane surface cannot name two servers. The shared
  // application is kept and the surface falls back to Detached.
  EXPECT_EQ(SessionHosts::find({session("s")}, tmuxTable({agent(302, 301), agent(312, 311)}), {first, elsewhere},
                               matches, focus),
            hostOnly("s", SessionHost{.applicationPIDs = {terminalApp},
                                      .agentPID = 302,
                                      .surface = SessionHost::Detached{},
                                      .isCertain = false}));
}

TEST(SessionHosts, AmbiguousSessionWithoutACommonHostIsUnplaced) {
  const SessionHosts::Matches matches{{"s", PaneMatch::ambiguous()}};
  struct Case {
    const char* label;
    AgentSession session;
    ProcessTable table;
  };
  // One candidate is enough to spoil the result: 105 has Terminal, but 205 leads to iTerm and 800
  // to nothing, so no application covers all. In the root directory both agents match "/" exactly
  // and still do not count, because such a path has no components to tell sessions apart.
  const std::vector<Case> cases{
      {"windows of two applications", session("s"), tmuxTable({agent(105, 101), agent(205, 201)})},
      {"one candidate without any host", session("s"),
       tmuxTable({agent(105, 101), agent(800, 1)})},
      {"no candidate at all", session("s"), tmuxTable()},
      {"session without a directory", session("s", std::nullopt), tmuxTable({agent(105, 101), agent(106, 101)})},
      {"session in the root directory", session("s", "/"), tmuxTable({agent(105, 101, "/"), agent(106, 101, "/")})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SessionHosts::find({c.session}, c.table, {}, matches, {}), unplacedOnly("s", Unplaced::ambiguousMatch))
        << c.label;
  }
}

TEST(SessionHosts, CandidatesAreExactDirectoriesFirstThenDeepNesting) {
  const SessionHosts::Matches matches{{"s", PaneMatch::ambiguous()}};
  // Expected hosts here are uncertain even with a single candidate left, because the match itself
  // was ambiguous.
  const auto windowOf = [](int32_t application, int32_t agentPID) {
    return SessionHost{.applicationPIDs = {application},
                       .agentPID = agentPID,
                       .surface = SessionHost::Window{},
                       .isCertain = false};
  };
  // An exact directory in Terminal wins over a nested one in iTerm.
  EXPECT_EQ(SessionHosts::find({session("s")}, tmuxTable({agent(205, 201, "/home/dev/src/app/web"), agent(105, 101)}),
                               {}, matches, {}),
            hostOnly("s", windowOf(terminalApp, 105)));
  // With no exact one, a directory sharing three components counts...
  EXPECT_EQ(SessionHosts::find({session("s")}, tmuxTable({agent(205, 201, "/home/dev/src/app/web")}), {}, matches, {}),
            hostOnly("s", windowOf(itermApp, 205)));
  // Nesting works in both directions: the agent may also sit above the session's directory, as
  // here, where home, dev and src are the three shared components.
  EXPECT_EQ(SessionHosts::find({session("s")}, tmuxTable({agent(205, 201, "/home/dev/src")}), {}, matches, {}),
            hostOnly("s", windowOf(itermApp, 205)));
  // ...one sharing only two does not, nor one started after the session's
  // last activity, nor a child of another agent.
  const auto late = runningProcess(106, 101, "claude", {"claude"}, project, 2000);
  // The parent 205 is itself an agent, working in /srv/other, which shares nothing with the
  // project. That leaves this child as the sole process with the right directory, so the case
  // fails if children of agents are let through.
  const auto child = runningProcess(206, 205, "claude", {"claude"}, project, 5);
  const struct {
    const char* label;
    ProcessTable table;
  } excluded[] = {
      {"two shared components", tmuxTable({agent(205, 201, "/home/dev")})},
      {"started later", tmuxTable({late})},
      {"child of an agent", tmuxTable({agent(205, 201, "/srv/other"), child})},
  };
  for (const auto& c : excluded) {
    const auto found = SessionHosts::find({session("s")}, c.table, {}, matches, {});
    // Checks that no host is given, whatever the reason recorded for it.
    EXPECT_FALSE(found.hosts.contains("s")) << c.label;
  }
}

TEST(SessionHosts, EverySessionButTheEndedOnesIsInExactlyOneMap) {
  const HostedPane first = pane("%1", 301);
  const auto table = tmuxTable({agent(302, 301), agent(105, 101, "/home/dev/src/web")});
  // Each session takes a different route: "hosted" by its pane match, "window" by the jump from
  // agent 105, "lost" finds no agent, and "gone" has a valid match but has ended. "idle" shares
  // its folder with "hosted" and has no match entry of its own.
  const std::vector<AgentSession> sessions{session("hosted"), session("window", "/home/dev/src/web"),
                                           session("gone", project, SessionStatus::ended),
                                           session("lost", "/nowhere"), session("idle", project, SessionStatus::idle)};
  const SessionHosts::Matches matches{{"hosted", hosted(first, 302)}, {"gone", hosted(first, 302)}};
  const auto found = SessionHosts::find(sessions, table, {first}, matches, {});

  // Five sessions go in and the ended one is dropped, which leaves four across both maps. The loop
  // below then rules out one session counted twice while another is missing.
  EXPECT_EQ(found.hosts.size() + found.unplaced.size(), 4u);
  for (const auto& s : sessions) {
    const size_t in = found.hosts.count(s.id) + found.unplaced.count(s.id);
    EXPECT_EQ(in, s.status == SessionStatus::ended ? 0u : 1u) << s.id;
  }
  EXPECT_EQ(found.unplaced.at("lost"), Unplaced::noAgentProcess);
  // Wrapping the window in SessionHost::Surface gives both sides of the comparison the same type.
  EXPECT_EQ(found.hosts.at("window").surface, SessionHost::Surface{SessionHost::Window{}});
  EXPECT_EQ(SessionHosts::resolve(sessions, table, {first}, matches, {}), found.hosts);

  // Two sessions sharing an id: the last one listed decides, in one map only.
  const auto repeated = SessionHosts::find({session("x"), session("x", "/nowhere")}, table, {}, {}, {});
  // On its own the first "x" would get a host through agent 302. The second one, in /nowhere,
  // replaces that result, and the earlier host must not stay behind in the other map.
  EXPECT_EQ(repeated, unplacedOnly("x", Unplaced::noAgentProcess));
}

TEST(SessionHosts, AncestorWalksSurviveCyclesAndRepeatedPids) {
  // 600 and 601 are each other's parents; 302 is listed twice (the first
  // entry counts); nothing here may loop or pick the second entry.
  auto table = tmuxTable({runningProcess(600, 601, "zsh"), runningProcess(601, 600, "zsh"), agent(302, 301),
                          runningProcess(302, 600, "zsh")});
  const HostedPane first = pane("%1", 301);
  // Client 600 leads into the cycle and must end without an application, while client 102 still
  // brings Terminal. Were the second entry for 302 used, the agent's own walk would start at 600
  // and enter the same cycle.
  EXPECT_EQ(SessionHosts::find({session("s")}, table, {first}, {{"s", hosted(first, 302)}},
                               listing({{"%1", {PaneFocus::active, std::vector<int32_t>{600, 102}}}})),
            hostOnly("s", paneHost({terminalApp}, 302, PaneFocus::active)));
}

}  // namespace sessionHostsTests
}  // namespace
}  // namespace vessamire
