// Pane matching over process tables and panes written as values: tmux panes
// as the tmux driver lists them, Herdr panes with foreground pids and
// reported sessions as the Herdr driver lists them.
#include <gtest/gtest.h>

#include "ProcessTables.h"
#include "Terminal/PaneMatcher.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace paneMatcherTests {

using testing::runningProcess;
using Evidence = HostedTarget::Evidence;

// The default last activity of 1000 matters: an agent that started later than that is not matched
// by directory, so agents in these tables usually start at 5.
AgentSession session(std::string id, AgentKind kind, std::optional<std::string> directory,
                     SessionStatus status = SessionStatus::working, Time startedAt = 10, Time lastActivityAt = 1000) {
  return AgentSession{.id = std::move(id),
                      .kind = kind,
                      .workingDirectory = std::move(directory),
                      .status = status,
                      .startedAt = startedAt,
                      .lastActivityAt = lastActivityAt};
}

// Carries a foreground command but no foreground pids, so whether the agent is in front has to be
// decided by the command's name. The id is used for two fields and is therefore copied, not moved.
HostedPane tmuxPane(std::string id, int32_t root, std::string command) {
  return HostedPane{.host = "tmux -L t",
                    .kind = MultiplexerKind::tmux,
                    .paneID = id,
                    .stableID = id,
                    .rootPID = root,
                    .foregroundCommand = std::move(command)};
}

// The counterpart with foreground pids and no command. Its stable id differs from the pane id, so
// mixing up the two would be noticed.
HostedPane herdrPane(std::string id, int32_t shell, std::vector<int32_t> foreground) {
  return HostedPane{.host = "herdr",
                    .kind = MultiplexerKind::herdr,
                    .paneID = id,
                    .stableID = "term-" + id,
                    .rootPID = shell,
                    .foregroundPIDs = std::move(foreground)};
}

// A tmux server (pid 10) with shells 11, 12, 13 as the roots of panes
// %1, %2, %3, each running the processes a test adds.
ProcessTable tmuxWith(std::vector<RunningProcess> agents) {
  // The server and the three shells take indexes 0 to 3, so the first agent a test adds is at
  // index 4. Some tests refer to it by that index.
  ProcessTable table{.processes = {runningProcess(10, 1, "tmux"), runningProcess(11, 10, "zsh"),
                                   runningProcess(12, 10, "zsh"), runningProcess(13, 10, "zsh")}};
  for (auto& agent : agents) table.processes.push_back(std::move(agent));
  return table;
}

// The foreground commands are fixed and often do not fit the agent a test puts in the pane. That
// does no harm where only the placement is compared, since the summary leaves out the foreground
// flag.
const std::vector<HostedPane> threePanes = {tmuxPane("%1", 11, "claude"), tmuxPane("%2", 12, "codex"),
                                            tmuxPane("%3", 13, "zsh")};

// The pane id and evidence of a hosted placement, "notHosted", "ambiguous"
// or "none": one readable value per session.
std::string summary(const PaneMatcher::Placement& placement) {
  // The visitor receives each alternative under its own type and the branch is chosen at compile
  // time, so the target is read only where that type has one.
  return std::visit(
      [&](const auto& match) -> std::string {
        using Case = std::decay_t<decltype(match)>;
        if constexpr (std::is_same_v<Case, PaneMatch::Hosted>) {
          return match.target.pane.paneID + " " + std::string(rawValue(match.target.evidence)) + " " +
                 std::to_string(match.target.agentPID);
        } else if constexpr (std::is_same_v<Case, PaneMatch::NotHosted>) {
          // The -1 makes a placement without its agent readable as a failed comparison instead of
          // dereferencing an empty optional.
          return "notHosted " + std::to_string(placement.agent ? placement.agent->pid : -1);
        } else if constexpr (std::is_same_v<Case, PaneMatch::Ambiguous>) {
          return "ambiguous";
        } else {
          return "none";
        }
      },
      placement.match.value);
}

std::map<std::string, std::string> summaries(const std::map<std::string, PaneMatcher::Placement>& placements) {
  std::map<std::string, std::string> out;
  for (const auto& [id, placement] : placements) {
    // Checked for each placement that passes through here: an agent is present exactly when the
    // session is hosted or known to run outside the panes. Ambiguous and unmatched sessions must
    // not name one.
    EXPECT_EQ(placement.agent.has_value(), std::holds_alternative<PaneMatch::Hosted>(placement.match.value) ||
                                               std::holds_alternative<PaneMatch::NotHosted>(placement.match.value))
        << id;
    out.emplace(id, summary(placement));
  }
  return out;
}

TEST(PaneMatcherTest, EveryLiveSessionIsPlacedOnce) {
  const auto table = tmuxWith({runningProcess(20, 11, "claude", {"claude"}, "/Users/ann/proj", 5),
                               runningProcess(21, 12, "codex", {"codex", "resume", "1234"}, "/srv", 5)});
  // The first session is tied to its agent by the directory, the second has no directory and is
  // tied by its id on the command line. The ended one must be missing from the result, while a
  // live one without an agent stays in it as none.
  const std::vector<AgentSession> sessions = {
      session("claude-code:s1", AgentKind::claudeCode, "/Users/ann/proj"),
      session("codex:1234", AgentKind::codex, std::nullopt),
      session("codex:999", AgentKind::codex, std::nullopt, SessionStatus::ended),
      session("openCode:x", AgentKind::openCode, "/Users/ann/proj", SessionStatus::idle),
  };
  EXPECT_EQ(summaries(PaneMatcher::place(sessions, threePanes, table)),
            (std::map<std::string, std::string>{{"claude-code:s1", "%1 onlyCandidate 20"},
                                                {"codex:1234", "%2 commandLine 21"},
                                                {"openCode:x", "none"}}));
}

// One row of the command line tests: the arguments of up to two agents, and the placement expected
// for a single session.
struct CommandLineCase {
  const char* label;
  std::vector<std::vector<std::string>> arguments;  // one agent each, in pane %1, %2
  std::string sessionID;
  std::string expected;
};

TEST(PaneMatcherTest, CommandLineEvidence) {
  // What is searched for is the part of the session id after the colon, so codex:1234 looks for
  // 1234. The first argument is the program and is skipped. A file name counts without its
  // extension, which is how /tmp/s/1234.jsonl names the session. An id without a colon is used
  // whole, and for one that ends in a colon the text before it is what matches.
  const std::vector<CommandLineCase> cases = {
      {"a later argument names the id", {{"codex", "resume", "1234"}}, "codex:1234", "%1 commandLine 20"},
      {"the program path is never looked at", {{"/opt/1234/codex"}}, "codex:1234", "none"},
      {"an option value names the id", {{"codex", "--session=1234"}}, "codex:1234", "%1 commandLine 20"},
      {"a session file names the id", {{"codex", "--log", "/tmp/s/1234.jsonl"}}, "codex:1234", "%1 commandLine 20"},
      // Only a whole argument, option value or path component names an id:
      // "1234" must not claim the agent resumed as "12345" or "91234".
      {"a longer id is another session", {{"codex", "resume", "12345"}}, "codex:1234", "none"},
      {"an id inside a word", {{"codex", "--name=x1234y"}}, "codex:1234", "none"},
      {"an id inside a path component", {{"codex", "/tmp/91234/x"}}, "codex:1234", "none"},
      // A prompt that mentions another session's transcript is no claim
      // on that session: answers would be typed into the wrong agent.
      {"a prompt naming a transcript",
       {{"codex", "exec", "summarize ~/.codex/sessions/2026/01/02/rollout-2026-01-02T10-00-00-1234.jsonl"}},
       "codex:1234",
       "none"},
      {"a prompt naming the id", {{"codex", "exec", "what did 1234 do"}}, "codex:1234", "none"},
      {"a prompt opening with a transcript's path",
       {{"codex", "exec", "/home/u/.codex/sessions/2026/01/02/rollout-2026-01-02T10-00-00-1234.jsonl what went wrong here?"}},
       "codex:1234",
       "none"},
      {"a slash command quoting a transcript",
       {{"codex", "exec", "/review ~/.claude/projects/-home-u-shop/1234.jsonl"}},
       "codex:1234",
       "none"},
      {"a slash command opening a sentence",
       {{"codex", "exec", "/explain what ~/.claude/projects/-home-u-shop/1234.jsonl did"}},
       "codex:1234",
       "none"},
      {"two agents naming the id", {{"codex", "resume", "1234"}, {"codex", "1234"}}, "codex:1234", "ambiguous"},
      {"a session id without a colon", {{"codex", "resume", "abc"}}, "abc", "%1 commandLine 20"},
      {"an id that ends in a colon", {{"codex", "resume", "codex"}}, "codex:", "%1 commandLine 20"},
  };
  for (const auto& c : cases) {
    std::vector<RunningProcess> agents;
    // Agent number i gets pid 20 + i and the shell 11 + i as its parent, so the first sits in pane
    // %1 and the second in %2.
    for (size_t i = 0; i < c.arguments.size(); ++i) {
      // Agents in another directory than the session's, so only the
      // command line can tie them.
      agents.push_back(runningProcess(static_cast<int32_t>(20 + i), static_cast<int32_t>(11 + i), "codex",
                                      c.arguments[i], "/elsewhere/a/b", 5));
    }
    const auto placed = PaneMatcher::place({session(c.sessionID, AgentKind::codex, "/Users/ann/proj")}, threePanes,
                                           tmuxWith(agents));
    // Must stop on a wrong size, because the next line dereferences the first entry.
    ASSERT_EQ(placed.size(), 1u) << c.label;
    EXPECT_EQ(summary(placed.begin()->second), c.expected) << c.label;
  }
}

TEST(PaneMatcherTest, TwoAgentsNamingTheIDAreAmbiguousEvenInTheSessionsDirectory) {
  // Only the first agent shares the session's directory. That must not settle the tie, because
  // both name the id and an answer could still reach the wrong one.
  const auto table = tmuxWith({runningProcess(20, 11, "codex", {"codex", "resume", "1234"}, "/Users/ann/proj", 5),
                               runningProcess(21, 12, "codex", {"codex", "resume", "1234"}, "/elsewhere", 5)});
  const auto placed = PaneMatcher::place({session("codex:1234", AgentKind::codex, "/Users/ann/proj")}, threePanes, table);
  // The full placement is compared, which also checks that no agent is given for an ambiguous
  // session.
  EXPECT_EQ(placed.at("codex:1234"), (PaneMatcher::Placement{PaneMatch::ambiguous(), std::nullopt}));
}

// One row of the directory tests: where the session works, and where and when each agent started.
struct DirectoryCase {
  const char* label;
  std::optional<std::string> session;
  std::vector<std::pair<std::string, Time>> agents;  // directory and start time, panes %1, %2
  std::string expected;
};

TEST(PaneMatcherTest, DirectoryEvidence) {
  // Directories that differ match only if one contains the other and they share at least three
  // components. /Users/ann/proj has three and qualifies, /srv/x has two and does not. An exact
  // match goes before a nested one, and two exact ones are ambiguous even though their start times
  // differ. Times compare with the session's last activity at 1000: a start at 1000 is still
  // allowed, 1000.5 is too late.
  const std::vector<DirectoryCase> cases = {
      {"exact", "/Users/ann/proj", {{"/Users/ann/proj", 5}}, "%1 onlyCandidate 20"},
      {"nested, three shared components", "/Users/ann/proj", {{"/Users/ann/proj/api", 5}}, "%1 onlyCandidate 20"},
      {"the session deeper", "/Users/ann/proj/api", {{"/Users/ann/proj", 5}}, "%1 onlyCandidate 20"},
      {"two shared components are not enough", "/srv/x", {{"/srv/x/y", 5}}, "none"},
      {"root has no component", "/", {{"/", 5}}, "none"},
      {"no directory", std::nullopt, {{"/Users/ann/proj", 5}}, "none"},
      {"exact beats nested", "/Users/ann/proj", {{"/Users/ann/proj/api", 5}, {"/Users/ann/proj", 6}}, "%2 onlyCandidate 21"},
      {"two exact are ambiguous", "/Users/ann/proj", {{"/Users/ann/proj", 5}, {"/Users/ann/proj", 6}}, "ambiguous"},
      {"started after the last activity", "/Users/ann/proj", {{"/Users/ann/proj", 1000.5}}, "none"},
      {"started at the last activity", "/Users/ann/proj", {{"/Users/ann/proj", 1000}}, "%1 onlyCandidate 20"},
  };
  for (const auto& c : cases) {
    std::vector<RunningProcess> agents;
    for (size_t i = 0; i < c.agents.size(); ++i) {
      // The arguments hold nothing but the program, so the command line gives no evidence and the
      // directory decides alone.
      agents.push_back(runningProcess(static_cast<int32_t>(20 + i), static_cast<int32_t>(11 + i), "claude", {"claude"},
                                      c.agents[i].first, c.agents[i].second));
    }
    const auto placed =
        PaneMatcher::place({session("claude-code:s", AgentKind::claudeCode, c.session)}, threePanes, tmuxWith(agents));
    EXPECT_EQ(summary(placed.at("claude-code:s")), c.expected) << c.label;
  }
}

TEST(PaneMatcherTest, AgentsKnownToRunAnotherLiveSessionStepAside) {
  // Both agents are in the directory of both sessions, so without further knowledge neither
  // session has a single candidate.
  const auto table = tmuxWith({runningProcess(20, 11, "claude", {"claude"}, "/Users/ann/proj", 5),
                               runningProcess(21, 12, "claude", {"claude"}, "/Users/ann/proj", 6)});
  const std::vector<AgentSession> sessions = {session("claude-code:a", AgentKind::claudeCode, "/Users/ann/proj"),
                                              session("claude-code:b", AgentKind::claudeCode, "/Users/ann/proj")};
  // The last argument maps an agent's pid to the session id without its prefix. Agent 21 is
  // thereby taken as b's, with reported evidence, and leaves 20 as the only candidate for a.
  EXPECT_EQ(summaries(PaneMatcher::place(sessions, threePanes, table, {{21, "b"}})),
            (std::map<std::string, std::string>{{"claude-code:a", "%1 onlyCandidate 20"},
                                                {"claude-code:b", "%2 reported 21"}}));
  // Knowing an agent runs a session that is not live does not count.
  EXPECT_EQ(summaries(PaneMatcher::place({sessions[0]}, threePanes, table, {{21, "b"}})),
            (std::map<std::string, std::string>{{"claude-code:a", "ambiguous"}}));
}

// One row of the tests on agents that name another session; the expected map covers the sessions
// that are still live.
struct StrangerCase {
  const char* label;
  std::vector<std::vector<std::string>> arguments;  // one agent each in /Users/ann/proj, panes %1, %2
  std::vector<AgentSession> sessions;
  std::map<std::string, std::string> expected;
};

TEST(PaneMatcherTest, AnAgentStartedForAnotherLiveSessionIsNoDirectoryCandidate) {
  constexpr const char* kID = "0f9d8c7b-6a5e-4d3c-8b2a-1e0f9d8c7b6a";
  const std::string k = std::string("claude-code:") + kID;
  // J waits for an answer but its agent is gone; K's agent was resumed by
  // K's id in the same folder. J is busy and was active last, so it would
  // outrank K's claim on K's own agent.
  const auto j = session("claude-code:j", AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::waitingForUser, 50, 1000);
  const auto kSession = session(k, AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::idle, 50, 900);
  // An agent whose arguments name another live session is no candidate by directory. In the third
  // case this leaves agent 21, which names nobody, as the only one for J. The rule holds only
  // while the named session is live: when K is missing or has ended, J may take agent 20 despite
  // the id in its arguments.
  const std::vector<StrangerCase> cases = {
      {"the agent resumed for K stays K's", {{"claude", "--resume", kID}}, {j, kSession},
       {{"claude-code:j", "none"}, {k, "%1 commandLine 20"}}},
      {"named as an option value", {{"claude", std::string("--resume=") + kID}}, {j, kSession},
       {{"claude-code:j", "none"}, {k, "%1 commandLine 20"}}},
      {"J takes the one agent that speaks for nobody", {{"claude", "--resume", kID}, {"claude"}}, {j, kSession},
       {{"claude-code:j", "%2 onlyCandidate 21"}, {k, "%1 commandLine 20"}}},
      {"a nested folder's agent started for K", {{"claude", "--resume", kID}}, {
           session("claude-code:j", AgentKind::claudeCode, "/Users/ann/proj/api", SessionStatus::waitingForUser, 50, 1000),
           kSession},
       {{"claude-code:j", "none"}, {k, "%1 commandLine 20"}}},
      {"K's id names nobody while K is not live", {{"claude", "--resume", kID}}, {j},
       {{"claude-code:j", "%1 onlyCandidate 20"}}},
      {"K's id names nobody once K ended", {{"claude", "--resume", kID}},
       {j, session(k, AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::ended, 50, 900)},
       {{"claude-code:j", "%1 onlyCandidate 20"}}},
  };
  for (const auto& c : cases) {
    std::vector<RunningProcess> agents;
    for (size_t i = 0; i < c.arguments.size(); ++i) {
      // The start at 100 comes before both last activities, 900 and 1000, so the time rule
      // excludes neither session and cannot explain a result of none.
      agents.push_back(runningProcess(static_cast<int32_t>(20 + i), static_cast<int32_t>(11 + i), "claude",
                                      c.arguments[i], "/Users/ann/proj", 100));
    }
    EXPECT_EQ(summaries(PaneMatcher::place(c.sessions, threePanes, tmuxWith(agents))), c.expected) << c.label;
  }
}

TEST(PaneMatcherTest, HerdrPanesReportTheirSessions) {
  // The two panes list agents 20 and 21 as their foreground processes. Both agents run in a
  // directory unrelated to the session's, so only what the panes report can tie them.
  auto reporting = herdrPane("p1", 11, {20});
  reporting.reportedSessionID = "other";
  reporting.reportedSessionPath = "/Users/ann/.claude/projects/-Users-ann-proj/s-42.jsonl";
  reporting.state = HostedAgentState::blocked;
  auto second = herdrPane("p2", 12, {21});
  // Contains s-4 only inside a longer component. Removing one extension from s-4.jsonl.bak leaves
  // s-4.jsonl, which is still another name.
  second.reportedSessionPath = "/Users/ann/.claude/projects/-Users-ann-proj/s-4.jsonl.bak/s-42";
  const std::vector<HostedPane> panes = {reporting, second};
  const auto table = tmuxWith({runningProcess(20, 11, "claude", {"claude"}, "/elsewhere/a/b", 5),
                               runningProcess(21, 12, "claude", {"claude"}, "/elsewhere/a/b", 5)});

  // The report path names the session although the reported id differs.
  const auto placed = PaneMatcher::place({session("claude-code:s-42", AgentKind::claudeCode, "/Users/ann/proj")}, panes, table);
  const auto* target = placed.at("claude-code:s-42").match.target();
  // The pointer is null unless the session is hosted, so the test must stop here before it is
  // dereferenced.
  ASSERT_TRUE(target);
  // The start time is that of agent 20 in the table, and the agent is in the foreground because
  // the pane lists its pid there.
  EXPECT_EQ(*target, (HostedTarget{.pane = reporting, .agentPID = 20, .agentStartedAt = 5,
                                   .evidence = Evidence::reported, .isInForeground = true}));
  // Index 4 is the first process after the server and the three shells.
  EXPECT_EQ(placed.at("claude-code:s-42").agent, table.processes[4]);

  // A path that merely contains the id claims nothing: "s-4" is neither
  // the reported id nor a whole component of either path.
  const auto shorter = PaneMatcher::place({session("claude-code:s-4", AgentKind::claudeCode, "/Users/ann/proj")}, panes, table);
  EXPECT_EQ(summary(shorter.at("claude-code:s-4")), "none");

  // Even without a working directory the report is enough. The blocked state belongs to the pane,
  // and it reaches the session through the match.
  const auto matches = PaneMatcher::match({session("claude-code:s-42", AgentKind::claudeCode, std::nullopt)}, panes, table);
  EXPECT_EQ(PaneMatcher::blockedSessionIDs(matches), (std::set<std::string>{"claude-code:s-42"}));
}

TEST(PaneMatcherTest, AReportedPlacementAndAClaimShareTheAgent) {
  // The pane reports session r while the agent's own arguments name session c, so two kinds of
  // evidence point at the same process.
  auto reporting = herdrPane("p1", 11, {20});
  reporting.reportedSessionID = "r";
  const auto table = tmuxWith({runningProcess(20, 11, "codex", {"codex", "resume", "c"}, "/elsewhere/a/b", 5)});
  const std::vector<AgentSession> sessions = {session("codex:r", AgentKind::codex, std::nullopt),
                                              session("codex:c", AgentKind::codex, std::nullopt)};
  // Both sessions are placed on agent 20. A report does not use up the agent for a session that
  // its command line names.
  EXPECT_EQ(summaries(PaneMatcher::place(sessions, {reporting}, table)),
            (std::map<std::string, std::string>{{"codex:r", "p1 reported 20"}, {"codex:c", "p1 commandLine 20"}}));
}

// Several sessions in the same directory can claim one agent by directory, and only one of them
// may keep it. Each case makes the earlier rules tie, or sets the later ones against the winner,
// to show the order in which the rules apply.
TEST(PaneMatcherTest, ClaimContests) {
  const auto agent = runningProcess(20, 11, "claude", {"claude"}, "/Users/ann/proj", 100);
  const auto table = tmuxWith({agent});
  struct Case {
    const char* label;
    std::vector<AgentSession> sessions;
    std::string winner;
  };
  // The agent started at 100. In the first case b began at 100 too and a at 50, so b wins although
  // a is busy and was active later. The other cases give both sessions the same start, 150.
  // Waiting for the user then beats idle despite the older activity, 900 against 1000. With equal
  // status the later activity wins, and the last case lists b first so that the smallest id, and
  // not the input order, must decide.
  const std::vector<Case> cases = {
      {"the session that began with the process wins",
       {session("claude-code:a", AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::working, 50, 1000),
        session("claude-code:b", AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::idle, 100, 900)},
       "claude-code:b"},
      {"then a busy one",
       {session("claude-code:a", AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::idle, 150, 1000),
        session("claude-code:b", AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::waitingForUser, 150, 900)},
       "claude-code:b"},
      {"then the latest activity",
       {session("claude-code:a", AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::idle, 150, 1000),
        session("claude-code:b", AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::idle, 150, 900)},
       "claude-code:a"},
      {"then the smallest id",
       {session("claude-code:b", AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::idle, 150, 1000),
        session("claude-code:a", AgentKind::claudeCode, "/Users/ann/proj", SessionStatus::idle, 150, 1000)},
       "claude-code:a"},
  };
  for (const auto& c : cases) {
    const auto placed = summaries(PaneMatcher::place(c.sessions, threePanes, table));
    for (const auto& s : c.sessions) {
      // A session that loses gets none rather than ambiguous, because the contest has settled who
      // owns the agent.
      EXPECT_EQ(placed.at(s.id), s.id == c.winner ? "%1 onlyCandidate 20" : "none") << c.label << ": " << s.id;
    }
  }
}

// One pane, and whether the agent in it should count as being in front.
struct ForegroundCase {
  const char* label;
  HostedPane pane;
  bool inFront;
};

TEST(PaneMatcherTest, WhetherTheAgentHoldsTheForeground) {
  // Has neither foreground pids nor a command. Without evidence the agent must not be taken as
  // being in front.
  HostedPane bare{.host = "x", .kind = MultiplexerKind::tmux, .paneID = "%1", .rootPID = 11};
  HostedPane listedWithoutAgent = herdrPane("p", 11, {11});
  // Names the agent's program although the listed pids leave the agent out. The pids must outweigh
  // the name.
  listedWithoutAgent.foregroundCommand = "claude";
  const std::vector<ForegroundCase> cases = {
      {"foreground pids without the agent", listedWithoutAgent, false},
      {"foreground pids with the agent", herdrPane("p", 11, {11, 20}), true},
      {"a shell in front, upper case", tmuxPane("%1", 11, "ZSH"), false},
      {"login in front", tmuxPane("%1", 11, "login"), false},
      {"the agent's program in front", tmuxPane("%1", 11, "claude"), true},
      {"neither", bare, false},
  };
  const auto table = tmuxWith({runningProcess(20, 11, "claude", {"claude"}, "/Users/ann/proj", 5)});
  for (const auto& c : cases) {
    const auto placed = PaneMatcher::place({session("claude-code:s", AgentKind::claudeCode, "/Users/ann/proj")}, {c.pane}, table);
    const auto* target = placed.at("claude-code:s").match.target();
    // The session is hosted in each case; only the foreground differs. Being placed in a pane does
    // not by itself mean that input may be sent.
    ASSERT_TRUE(target) << c.label;
    EXPECT_EQ(target->isInForeground, c.inFront) << c.label;
    EXPECT_EQ(target->acceptsInput(), c.inFront) << c.label;
  }
}

// One agent, the command its pane shows in front, and whether the two belong together.
struct ProgramInFrontCase {
  const char* label;
  RunningProcess agent;  // under the pane's shell, pid 11
  std::string command;   // the pane's foreground command
  bool inFront;
};

TEST(PaneMatcherTest, OnlyTheAgentsOwnProgramInFrontTakesTheAnswer) {
  const auto claude = runningProcess(20, 11, "claude", {"claude"}, "/Users/ann/proj", 5);
  // Claude Code under node sets its title: the table names node, tmux the title.
  const auto titled = runningProcess(20, 11, "node", {"claude"}, "/Users/ann/proj", 5);
  // The process name is a version number, while the first argument is the path of the link the
  // program was started through.
  const auto installed =
      runningProcess(20, 11, "2.1.346", {"/home/ann/.local/bin/claude"}, "/Users/ann/proj", 5);
  const auto script = runningProcess(20, 11, "node", {"node", "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"},
                                     "/Users/ann/proj", 5);
  // Two names are accepted: the one in the process table and the last component of the first
  // argument. For the linked program these are 2.1.346 and claude. Later arguments give no name,
  // so cli.js does not count even though it is the script being run. An empty command matches
  // nothing.
  const std::vector<ProgramInFrontCase> cases = {
      {"the agent's program", claude, "claude", true},
      {"cat", claude, "cat", false},
      {"an editor", claude, "vim", false},
      {"a pager", claude, "less", false},
      {"a REPL", claude, "python3", false},
      {"a shell", claude, "bash", false},
      {"the title set under node", titled, "claude", true},
      {"the runtime's name", titled, "node", true},
      {"cat before a titled agent", titled, "cat", false},
      {"the program run through a link", installed, "claude", true},
      {"the linked executable's own name", installed, "2.1.346", true},
      {"a runtime running the agent's script", script, "node", true},
      {"the script's name", script, "cli.js", false},
      {"no name at all", claude, "", false},
  };
  for (const auto& c : cases) {
    // The agent is found by its directory in each case, so a wrong command in front changes the
    // foreground flag and not the placement.
    const auto placed = PaneMatcher::place({session("claude-code:s", AgentKind::claudeCode, "/Users/ann/proj")},
                                           {tmuxPane("%1", 11, c.command)}, tmuxWith({c.agent}));
    const auto* target = placed.at("claude-code:s").match.target();
    ASSERT_TRUE(target) << c.label;
    EXPECT_EQ(target->isInForeground, c.inFront) << c.label;
  }
}

TEST(PaneMatcherTest, WhichProcessesCountAsAgents) {
  // A same-kind child (a worker the agent started) does not count on its
  // own; a child of another kind does.
  const auto table = tmuxWith({runningProcess(20, 11, "claude", {"claude"}, "/Users/ann/proj", 5),
                               runningProcess(21, 20, "claude", {"claude", "--worker"}, "/Users/ann/proj", 6),
                               runningProcess(22, 20, "codex", {"codex"}, "/Users/ann/proj", 6)});
  const auto placed = summaries(PaneMatcher::place({session("claude-code:s", AgentKind::claudeCode, "/Users/ann/proj"),
                                                    session("codex:x", AgentKind::codex, "/Users/ann/proj")},
                                                   threePanes, table));
  EXPECT_EQ(placed.at("claude-code:s"), "%1 onlyCandidate 20");
  // Process 22 is not a child of the pane's shell. It reaches pane %1 through its parents, from 22
  // to 20 to 11.
  EXPECT_EQ(placed.at("codex:x"), "%1 onlyCandidate 22");
}

TEST(PaneMatcherTest, PanesClaimProcessesInListingOrder) {
  // Both panes list pid 20; the first pane keeps it. Its foreground pids
  // register before its root.
  const auto table = tmuxWith({runningProcess(20, 11, "codex", {"codex"}, "/Users/ann/proj", 5)});
  // Process 20 could belong to each of these panes: it is in front in the first, is both in front
  // and the root in the second, and is a child of the third's root. The expected result is the
  // pane that is listed first.
  const std::vector<HostedPane> panes = {herdrPane("first", 13, {20}), herdrPane("second", 20, {20}),
                                         tmuxPane("%1", 11, "codex")};
  const auto placed = PaneMatcher::place({session("codex:x", AgentKind::codex, "/Users/ann/proj")}, panes, table);
  EXPECT_EQ(summary(placed.at("codex:x")), "first onlyCandidate 20");
}

TEST(PaneMatcherTest, AgentsOutsideAnyPane) {
  // An agent under no pane is placed but not hosted; a Cursor worker of the
  // application is no agent at all.
  const ProcessTable table{.processes = {runningProcess(30, 1, "bash"),
                                         runningProcess(31, 30, "codex", {"codex"}, "/Users/ann/proj", 5),
                                         runningProcess(40, 1, "cursor-agent", {"cursor-agent"}, "/Users/ann/proj", 5)}};
  const auto placed = PaneMatcher::place({session("codex:x", AgentKind::codex, "/Users/ann/proj"),
                                          session("cursor:y", AgentKind::cursor, "/Users/ann/proj")},
                                         threePanes, table);
  // The agent is still given although no pane holds it, so a caller can know the process without
  // having a place to type into.
  EXPECT_EQ(placed.at("codex:x"), (PaneMatcher::Placement{PaneMatch::notHosted(), table.processes[1]}));
  EXPECT_EQ(placed.at("cursor:y"), (PaneMatcher::Placement{PaneMatch::none(), std::nullopt}));
}

TEST(PaneMatcherTest, PresentingBlockedSessions) {
  // One session for each status that matters here, plus a second working one that is left out of
  // the blocked set below.
  const std::vector<AgentSession> sessions = {
      session("a", AgentKind::codex, std::nullopt, SessionStatus::working),
      session("b", AgentKind::codex, std::nullopt, SessionStatus::idle),
      session("c", AgentKind::codex, std::nullopt, SessionStatus::waitingForUser),
      session("d", AgentKind::codex, std::nullopt, SessionStatus::ended),
      session("e", AgentKind::codex, std::nullopt, SessionStatus::working),
  };
  // The working and the idle session are shown as waiting for the user. The one already waiting
  // stays so, and the ended one keeps its status although its id is in the set, because a stale
  // report must not bring it back. The order of the input is kept.
  const auto shown = PaneMatcher::presenting(sessions, {"a", "b", "c", "d"});
  std::vector<SessionStatus> statuses;
  for (const auto& s : shown) statuses.push_back(s.status);
  EXPECT_EQ(statuses, (std::vector<SessionStatus>{SessionStatus::waitingForUser, SessionStatus::waitingForUser,
                                                  SessionStatus::waitingForUser, SessionStatus::ended,
                                                  SessionStatus::working}));
  // With nothing blocked the sessions come back equal in every field, not only in status.
  EXPECT_EQ(PaneMatcher::presenting(sessions, {}), sessions);
}

}  // namespace paneMatcherTests
}  // namespace
}  // namespace vessamire
