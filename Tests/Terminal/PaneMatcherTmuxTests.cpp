// Pane matching, the answer route and the reply guard against a real tmux
// server of the test's own, whose panes run programs named like agents
// (copies of the shell called "claude" and "codex" that read lines until
// their input ends, some writing down every line they read), with the
// process table read from /proc below the server.
#include <gtest/gtest.h>

#include <filesystem>

#include "Jump/ClaudeSessionRecord.h"
#include "Jump/ClaudeSessionRecords.h"
#include "Platform/Files.h"
#include "ProcessTables.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"
#include "Terminal/AnswerRoute.h"
#include "Terminal/PaneMatcher.h"
#include "Terminal/ReplyGuard.h"
#include "TmuxTestServer.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace paneMatcherTmuxTests {

using testing::eventually;

constexpr const char* sessionUUID = "5b1c3a9e-2f1d-4c3b-9a8e-7d6c5b4a3f21";
constexpr const char* otherUUID = "0f9d8c7b-6a5e-4d3c-8b2a-1e0f9d8c7b6a";

// The agent reads lines; the line "shell" starts an interactive shell that
// takes the terminal's foreground until it exits.
constexpr const char* agentLoop = "while read -r line; do if [ \"$line\" = shell ]; then /bin/sh -i; fi; done";

class PaneMatcherTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start("exec cat")) << server.failure();
    testing::copyExecutable("/bin/sh", directory / "bin/claude");
    testing::copyExecutable("/bin/sh", directory / "bin/codex");
    for (const char* project : {"projects/alpha", "projects/beta"}) std::filesystem::create_directories(directory / project);
    alpha = std::filesystem::canonical(directory / "projects/alpha").string();
    beta = std::filesystem::canonical(directory / "projects/beta").string();
    const auto pid = server.serverPID();
    ASSERT_TRUE(pid);
    serverPID = *pid;
  }

  // The shell command that replaces the pane's shell with an agent.
  std::string agentCommand(const std::string& program, const std::vector<std::string>& arguments) const {
    std::string command = "exec " + (directory / ("bin/" + program)) + " -c '" + agentLoop + "' " + program;
    for (const auto& argument : arguments) command += " " + argument;
    return command;
  }

  // Opens a pane in `directory` running `command`; returns its id.
  std::string openPane(const std::string& in, const std::string& command) const {
    return server.firstLine({"split-window", "-d", "-P", "-F", "#{pane_id}", "-t", "main", "-c", in, command});
  }

  // The shell command that replaces the pane's shell with an agent that
  // writes every line it reads to `record`.
  std::string recordingAgentCommand(const std::string& record, const std::vector<std::string>& arguments = {}) const {
    std::string command = "exec " + (directory / "bin/claude") +
                          " -c 'while read -r line; do printf \"%s\\n\" \"$line\" >> " + record + "; done' claude";
    for (const auto& argument : arguments) command += " " + argument;
    return command;
  }

  std::vector<HostedPane> panes() const {
    const auto listed = server.driver().panes();
    return listed ? *listed : std::vector<HostedPane>{};
  }

  std::map<std::string, PaneMatcher::Placement> placeNow(const std::vector<AgentSession>& sessions) const {
    return PaneMatcher::place(sessions, panes(), testing::liveProcessTable(serverPID));
  }

  // The placement of `session` once `condition` holds for it.
  std::optional<PaneMatcher::Placement> placementWhen(
      const AgentSession& session, const std::function<bool(const PaneMatcher::Placement&)>& condition) const {
    std::optional<PaneMatcher::Placement> found;
    eventually([&] {
      const auto placed = placeNow({session});
      const auto at = placed.find(session.id);
      if (at == placed.end() || !condition(at->second)) return false;
      found = at->second;
      return true;
    });
    return found;
  }

  // What the app does with an answer typed for session `id`: route it by
  // the session's match among all `sessions`, confirm the target once
  // more, then type the text and Enter into the pane. The card's sentence
  // or the guard's hint when refused; none when the answer was typed.
  std::optional<std::string> answer(const std::vector<AgentSession>& sessions, const std::string& id,
                                    const std::string& text, const PaneMatcher::SessionOfAgent& known = {}) const {
    const PaneMatch chosen = PaneMatcher::match(sessions, panes(), testing::liveProcessTable(serverPID), known).at(id);
    if (const auto reason = AnswerRoute::route(chosen, std::nullopt, false).unavailable()) return explanation(*reason);
    const auto current = PaneMatcher::match(sessions, panes(), testing::liveProcessTable(serverPID), known).at(id);
    const auto confirmed = ReplyGuard::confirm(*chosen.target(), current);
    if (!confirmed) return std::string(hint(confirmed.error()));
    const auto driver = server.driver();
    EXPECT_TRUE(driver.sendText(text, confirmed->pane).hasValue());
    EXPECT_TRUE(driver.send({TerminalKey::enter()}, confirmed->pane).hasValue());
    return std::nullopt;
  }

  AgentSession liveSession(std::string id, AgentKind kind, std::string in) const {
    return AgentSession{.id = std::move(id),
                        .kind = kind,
                        .workingDirectory = std::move(in),
                        .status = SessionStatus::working,
                        .startedAt = 0,
                        .lastActivityAt = TimeBase::distantFuture};
  }

  testing::TmuxTestServer server;
  const testing::TemporaryDirectory& directory = server.directory();
  int32_t serverPID = 0;
  std::string alpha;
  std::string beta;
};

bool hostedIn(const PaneMatcher::Placement& placement, const std::string& paneID) {
  const auto* target = placement.match.target();
  return target && target->pane.paneID == paneID && target->isInForeground;
}

TEST_F(PaneMatcherTmux, PlacesEachSessionInThePaneOfItsAgent) {
  const std::string claudePane = openPane(alpha, agentCommand("claude", {"--resume", sessionUUID}));
  const std::string codexPane = openPane(beta, agentCommand("codex", {}));
  ASSERT_FALSE(claudePane.empty());
  ASSERT_FALSE(codexPane.empty());
  const auto claude = liveSession(std::string("claude-code:") + sessionUUID, AgentKind::claudeCode, "/nowhere/near/it");
  const auto codex = liveSession("codex:c-1", AgentKind::codex, beta);

  std::map<std::string, PaneMatcher::Placement> placed;
  ASSERT_TRUE(eventually([&] {
    placed = placeNow({claude, codex});
    return hostedIn(placed.at(claude.id), claudePane) && hostedIn(placed.at(codex.id), codexPane);
  })) << "the agents did not show in their panes";

  const auto* claudeTarget = placed.at(claude.id).match.target();
  EXPECT_EQ(claudeTarget->evidence, HostedTarget::Evidence::commandLine);
  EXPECT_EQ(claudeTarget->pane.foregroundCommand, "claude");
  EXPECT_EQ(claudeTarget->pane.rootPID, claudeTarget->agentPID);
  ASSERT_TRUE(placed.at(claude.id).agent);
  EXPECT_EQ(placed.at(claude.id).agent->name, "claude");
  EXPECT_EQ(placed.at(claude.id).agent->startedAt, claudeTarget->agentStartedAt);

  const auto* codexTarget = placed.at(codex.id).match.target();
  EXPECT_EQ(codexTarget->evidence, HostedTarget::Evidence::onlyCandidate);
  EXPECT_EQ(placed.at(codex.id).agent->workingDirectory, beta);

  // The pane running cat hosts nobody; a session of another id in the
  // same directory as the claude agent would be its only candidate.
  const auto other = liveSession("claude-code:other", AgentKind::claudeCode, alpha);
  EXPECT_TRUE(hostedIn(placeNow({other}).at(other.id), claudePane));
}

TEST_F(PaneMatcherTmux, GuardFollowsTheAgentThroughShellRestartAndClosedPane) {
  const std::string command = agentCommand("claude", {"--resume", sessionUUID});
  const std::string pane = openPane(alpha, command);
  ASSERT_FALSE(pane.empty());
  const auto session = liveSession(std::string("claude-code:") + sessionUUID, AgentKind::claudeCode, alpha);
  const auto current = [&]() -> std::optional<PaneMatch> {
    const auto placed = placeNow({session});
    return placed.at(session.id).match;
  };

  const auto first = placementWhen(session, [&](const auto& p) { return hostedIn(p, pane); });
  ASSERT_TRUE(first);
  const HostedTarget chosen = *first->match.target();
  const auto confirmed = ReplyGuard::confirm(chosen, current());
  ASSERT_TRUE(confirmed.hasValue()) << hint(confirmed.error());
  EXPECT_EQ(confirmed->agentPID, chosen.agentPID);

  // A shell takes the pane's foreground: the agent no longer gets the text.
  const auto driver = server.driver();
  ASSERT_TRUE(driver.sendText("shell", chosen.pane).hasValue());
  ASSERT_TRUE(driver.send({TerminalKey::enter()}, chosen.pane).hasValue());
  const auto behindShell = placementWhen(session, [](const auto& p) {
    const auto* target = p.match.target();
    return target && !target->isInForeground;
  });
  ASSERT_TRUE(behindShell) << "the shell did not take the foreground";
  EXPECT_EQ(behindShell->match.target()->pane.foregroundCommand, "sh");
  EXPECT_EQ(ReplyGuard::confirm(chosen, behindShell->match).error(), ReplyRefusal::agentNotInFront);

  // The shell exits: the same agent is in front again.
  ASSERT_TRUE(driver.sendText("exit", chosen.pane).hasValue());
  ASSERT_TRUE(driver.send({TerminalKey::enter()}, chosen.pane).hasValue());
  const auto back = placementWhen(session, [&](const auto& p) { return hostedIn(p, pane); });
  ASSERT_TRUE(back);
  EXPECT_TRUE(ReplyGuard::confirm(chosen, back->match).hasValue());

  // The agent is restarted in the same pane: a new process.
  ASSERT_TRUE(server.control({"respawn-pane", "-k", "-t", pane, "-c", alpha, command}).hasValue());
  const auto restarted = placementWhen(session, [&](const auto& p) {
    return hostedIn(p, pane) && p.match.target()->agentPID != chosen.agentPID;
  });
  ASSERT_TRUE(restarted) << "the restarted agent did not show";
  EXPECT_EQ(ReplyGuard::confirm(chosen, restarted->match).error(), ReplyRefusal::targetChanged);

  // The pane is closed, and its agent with it.
  ASSERT_TRUE(server.control({"kill-pane", "-t", pane}).hasValue());
  const auto gone = placementWhen(session, [](const auto& p) { return p.match.target() == nullptr; });
  ASSERT_TRUE(gone) << "the closed pane's agent still showed";
  EXPECT_EQ(gone->match, PaneMatch::none());
  EXPECT_EQ(ReplyGuard::confirm(*restarted->match.target(), gone->match).error(), ReplyRefusal::noLongerHosted);
}

// What a file holds; empty when it cannot be read.
std::string contents(const std::string& path) { return platform::readFile(path).value_or(""); }

TEST_F(PaneMatcherTmux, AnAnswerIsRefusedWhileAnotherProgramIsInFrontOfTheAgent) {
  // The agent runs in the background of its pane while cat, writing down
  // what it reads, holds the pane's foreground. Another agent holds the
  // foreground of its own pane.
  testing::copyExecutable("/bin/sleep", directory / "background/claude");
  const std::string catRecord = directory / "cat-read.txt";
  const std::string behindCat = openPane(alpha, directory / "background/claude" + " 86400 & exec cat > " + catRecord);
  const std::string agentRecord = directory / "agent-read.txt";
  const std::string inFront = openPane(beta, recordingAgentCommand(agentRecord));
  ASSERT_FALSE(behindCat.empty());
  ASSERT_FALSE(inFront.empty());
  auto hidden = liveSession("claude-code:hidden", AgentKind::claudeCode, alpha);
  hidden.status = SessionStatus::waitingForUser;
  auto shown = liveSession("claude-code:shown", AgentKind::claudeCode, beta);
  shown.status = SessionStatus::waitingForUser;
  const std::vector<AgentSession> sessions = {hidden, shown};

  std::map<std::string, PaneMatcher::Placement> placed;
  ASSERT_TRUE(eventually([&] {
    placed = placeNow(sessions);
    const auto* target = placed.at(hidden.id).match.target();
    return target && target->pane.paneID == behindCat && target->pane.foregroundCommand == "cat" &&
           hostedIn(placed.at(shown.id), inFront);
  })) << "the agents did not show in their panes";
  ASSERT_TRUE(placed.at(hidden.id).agent);
  EXPECT_EQ(placed.at(hidden.id).agent->name, "claude");
  const HostedTarget behind = *placed.at(hidden.id).match.target();
  EXPECT_FALSE(behind.isInForeground);
  const auto refused = ReplyGuard::confirm(behind, placed.at(hidden.id).match);
  EXPECT_FALSE(refused.hasValue());
  if (!refused.hasValue()) {
    EXPECT_EQ(refused.error(), ReplyRefusal::agentNotInFront);
  }
  EXPECT_EQ(hint(ReplyRefusal::agentNotInFront), "Agent is not in front");
  EXPECT_EQ(answer(sessions, hidden.id, "yes"),
            "Something else is in front of the agent in its terminal. Answer there.");

  // The agent in front of its pane is answered; cat has read nothing.
  EXPECT_EQ(answer(sessions, shown.id, "no"), std::nullopt);
  EXPECT_TRUE(eventually([&] { return contents(agentRecord) == "no\n"; })) << contents(agentRecord);
  EXPECT_EQ(contents(catRecord), "");
}

TEST_F(PaneMatcherTmux, ASessionWhoseAgentIsGoneTakesNoAgentStartedForAnother) {
  // J waits for an answer but its agent has exited; K's agent was resumed
  // by K's id in the same folder. J, busy, would outrank K's own claim.
  const std::string record = directory / "k-read.txt";
  const std::string pane = openPane(alpha, recordingAgentCommand(record, {"--resume", sessionUUID}));
  ASSERT_FALSE(pane.empty());
  auto j = liveSession("claude-code:j", AgentKind::claudeCode, alpha);
  j.status = SessionStatus::waitingForUser;
  auto k = liveSession(std::string("claude-code:") + sessionUUID, AgentKind::claudeCode, alpha);
  k.status = SessionStatus::idle;
  const std::vector<AgentSession> sessions = {j, k};

  std::map<std::string, PaneMatcher::Placement> placed;
  ASSERT_TRUE(eventually([&] {
    placed = placeNow(sessions);
    return hostedIn(placed.at(k.id), pane);
  })) << "K's agent did not show in its pane";
  EXPECT_EQ(placed.at(k.id).match.target()->evidence, HostedTarget::Evidence::commandLine);
  EXPECT_EQ(placed.at(j.id), (PaneMatcher::Placement{PaneMatch::none(), std::nullopt}));

  EXPECT_EQ(answer(sessions, j.id, "yes"), "Lumbra found no terminal for this session. Answer where it runs.");
  EXPECT_EQ(answer(sessions, k.id, "no"), std::nullopt);
  EXPECT_TRUE(eventually([&] { return contents(record) == "no\n"; })) << contents(record);
}

TEST_F(PaneMatcherTmux, TwoClaudeSessionsInOneFolderAreEachAnsweredInTheirOwnPane) {
  const std::string firstRecord = directory / "first-read.txt";
  const std::string secondRecord = directory / "second-read.txt";
  const std::string first = openPane(alpha, recordingAgentCommand(firstRecord));
  const std::string second = openPane(alpha, recordingAgentCommand(secondRecord));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // Each pane's root is its agent once the shell has given way to it.
  std::map<std::string, int32_t> agentOf;
  ASSERT_TRUE(eventually([&] {
    agentOf.clear();
    for (const auto& listed : panes()) {
      if (listed.rootPID && listed.foregroundCommand == "claude") agentOf[listed.paneID] = *listed.rootPID;
    }
    return agentOf.contains(first) && agentOf.contains(second);
  })) << "the agents did not show in their panes";

  // Claude Code's own records name the session each agent runs.
  const testing::TemporaryDirectory config;
  const auto records = ClaudeSessionRecord::directory({{"CLAUDE_CONFIG_DIR", config.path()}}, "/nonexistent");
  for (const auto& [pane, id] : {std::pair{first, sessionUUID}, std::pair{second, otherUUID}}) {
    const auto pid = std::to_string(agentOf.at(pane));
    config.write("sessions/" + pid + ".json",
                 "{\"pid\":" + pid + ",\"sessionId\":\"" + id + "\",\"cwd\":\"" + alpha + "\"}");
  }
  const auto known = ClaudeSessionRecords::sessionOfAgent(testing::liveProcessTable(serverPID), records);
  EXPECT_EQ(known, (PaneMatcher::SessionOfAgent{{agentOf.at(first), sessionUUID}, {agentOf.at(second), otherUUID}}));

  const auto a = liveSession(std::string("claude-code:") + sessionUUID, AgentKind::claudeCode, alpha);
  const auto b = liveSession(std::string("claude-code:") + otherUUID, AgentKind::claudeCode, alpha);
  const std::vector<AgentSession> sessions = {a, b};
  // Without the records nothing tells the two agents apart.
  EXPECT_EQ(answer(sessions, a.id, "lost"),
            "Several agents run in this folder, so Lumbra cannot tell which is asking. Answer in its terminal.");

  const auto matches = PaneMatcher::match(sessions, panes(), testing::liveProcessTable(serverPID), known);
  ASSERT_TRUE(matches.at(a.id).target() && matches.at(b.id).target());
  EXPECT_EQ(matches.at(a.id).target()->pane.paneID, first);
  EXPECT_EQ(matches.at(b.id).target()->pane.paneID, second);
  EXPECT_EQ(matches.at(a.id).target()->evidence, HostedTarget::Evidence::reported);
  EXPECT_EQ(answer(sessions, b.id, "for b", known), std::nullopt);
  EXPECT_EQ(answer(sessions, a.id, "for a", known), std::nullopt);
  EXPECT_TRUE(eventually([&] { return contents(firstRecord) == "for a\n" && contents(secondRecord) == "for b\n"; }))
      << contents(firstRecord) << " / " << contents(secondRecord);
}

}  // namespace paneMatcherTmuxTests
}  // namespace
}  // namespace vessamire
