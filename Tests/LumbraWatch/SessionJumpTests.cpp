// Jumping to a session from lumbra-watch: its pane focused on a private
// tmux server (with a real client attached, switched to it) or in the fake
// Herdr, and the line saying where a session runs that no pane hosts.
#include <gtest/gtest.h>

#include "AgentPanes.h"
#include "RecordingCommandRunner.h"
#include "SessionJump.h"
#include "Terminal/ListingText.h"

namespace vessamire::watch {

// Readable failures.
void PrintTo(const JumpOutcome& outcome, std::ostream* out) {
  *out << (outcome.result == JumpOutcome::Result::focused ? "focused" : "described") << " \"" << outcome.line << "\"";
}

namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sessionJumpTests {

using testing::AgentPanes;
using testing::asking;
using testing::eventually;
using testing::HerdrAgentPane;
using vessamire::testing::runningProcess;
using Result = JumpOutcome::Result;

// Adds raw tmux queries to the shared pane fixture, so a test can compare the server's own account
// of its panes before and after a jump.
class SessionJumpTmux : public AgentPanes {
 protected:
  // What a tmux command prints; empty when it failed.
  std::string output(std::vector<std::string> arguments) const {
    const auto printed = server.control(std::move(arguments));
    return printed ? *printed : "";
  }
};

TEST_F(SessionJumpTmux, SelectsTheAgentsWindowAndPaneAndSwitchesTheClientThere) {
  // The user's client shows session "main"; the agent runs in session
  // "other", in a pane that is not the active one of a window that is not
  // the current one.
  const std::string alpha = folder("projects/alpha");
  const auto away = openAgentAwayFromTheClient(alpha);
  ASSERT_TRUE(away) << "no agent, or no client attached";
  const std::string& agent = away->pane;
  // The space after "main" ends the session's name, so a client showing a session whose name only
  // begins that way would not pass.
  ASSERT_TRUE(clientShows(away->client).starts_with("main ")) << clientShows(away->client);
  // Both flags have to start at 0: otherwise the "11" expected after the jump could hold without
  // the jump having done anything.
  ASSERT_EQ(activeness(agent), "00");

  const auto session = asking("claude-code:alpha", alpha);
  // The agent needs a moment to appear in its pane. Each try takes a new survey, and a null target
  // means no pane hosts the session yet; jumping that early would test the description instead of
  // the focus.
  ASSERT_TRUE(eventually([&] {
    const auto placed = PaneSurvey::take(surroundings()).place(session, {session});
    return placed.at(session.id).match.target() != nullptr;
  })) << "the agent did not show in its pane";

  // The machine's own surroundings, with nothing of the environment but
  // where the server's socket lies (no locale: the runner brings its own).
  const auto machine = Surroundings::machine({{"TMUX_TMPDIR", directory.path()}}, home);
  EXPECT_EQ(SessionJump(machine).jump(session, {session}), (JumpOutcome{Result::focused, ""}));
  EXPECT_EQ(activeness(agent), "11");
  // The session's name and the pane's id are checked together: selecting the window and pane
  // without switching the client would still leave it showing "main".
  EXPECT_EQ(clientShows(away->client), "other " + agent);
}

TEST_F(SessionJumpTmux, SaysWhereASessionRunsThatNoPaneHosts) {
  const std::string alpha = folder("projects/alpha");
  const std::string gamma = folder("projects/gamma");
  // With exec the agent takes the shell's place instead of running as its child.
  ASSERT_FALSE(openPane(alpha, "exec " + (directory / "sleeping/claude") + " 86400").empty());
  const auto hosted = asking("claude-code:alpha", alpha);
  // Waiting until alpha's agent is placed makes the later answer mean that gamma has no pane, not
  // that no agent was up yet.
  ASSERT_TRUE(eventually([&] {
    return PaneSurvey::take(surroundings()).place(hosted, {hosted}).at(hosted.id).match.target() != nullptr;
  })) << "the agent did not show in its pane";
  // Prints one line for each pane of every session: its id, then the two flags, so pane %3 active
  // in a current window reads "%311". Any change of focus alters this text.
  const std::string before = output({"list-panes", "-a", "-F", "#{pane_id}#{window_active}#{pane_active}"});

  const auto elsewhere = asking("claude-code:gamma", gamma);
  // Both sessions are handed in while the only agent works in alpha's folder, so the jump must not
  // settle for that pane.
  EXPECT_EQ(SessionJump(surroundings()).jump(elsewhere, {hosted, elsewhere}),
            (JumpOutcome{Result::described, "No matching local agent: ~/projects/gamma"}));
  EXPECT_EQ(output({"list-panes", "-a", "-F", "#{pane_id}#{window_active}#{pane_active}"}), before);
}

struct Whereabouts {
  std::string what;
  std::vector<RunningProcess> processes;
  // Pids from the process table that count as applications, such as kitty's 10; the ssh case has
  // none.
  std::set<int32_t> applications;
  std::optional<std::string> folder;
  std::string line;
};

TEST(SessionJumpWhere, NamesTheTerminalAndFolderOrTheResolutionsHint) {
  const std::string app = "/home/ann/work/app";
  const auto agent = [&](int32_t pid, int32_t parent, const std::string& in) {
    return runningProcess(pid, parent, "claude", {"claude"}, in);
  };
  const std::vector<RunningProcess> kitty = {runningProcess(10, 1, "kitty"), runningProcess(11, 10, "bash")};
  // Takes the first list by value, so extending it leaves the shared kitty processes unchanged for
  // the next case.
  const auto with = [](std::vector<RunningProcess> processes, std::vector<RunningProcess> more) {
    processes.insert(processes.end(), more.begin(), more.end());
    return processes;
  };
  // In the first case the parents lead from agent 12 through bash 11 to kitty 10. In the tmux case
  // they end at server 30, whose parent is 1; kitty comes in only through client 42, which names
  // the same "-L gone" and is a child of bash 11.
  const std::vector<Whereabouts> cases = {
      {"a terminal above the agent", with(kitty, {agent(12, 11, app)}), {10}, app, "Runs in kitty: ~/work/app"},
      {"a folder outside the home", with(kitty, {agent(12, 11, "/srv/app")}), {10}, "/srv/app",
       "Runs in kitty: /srv/app"},
      {"a tmux server whose panes cannot be listed, attached from a terminal",
       with(kitty, {runningProcess(30, 1, "tmux", {"tmux", "-L", "gone", "new-session"}),
                    runningProcess(31, 30, "bash"), agent(32, 31, app),
                    runningProcess(42, 11, "tmux", {"tmux", "-L", "gone", "attach"})}),
       {10},
       app,
       "Runs in tmux in kitty: ~/work/app"},
      {"an ssh login", {runningProcess(20, 1, "sshd"), runningProcess(21, 20, "bash"), agent(22, 21, app)}, {}, app,
       "No window (sshd): ~/work/app"},
      {"no agent", kitty, {10}, app, "No matching local agent: ~/work/app"},
      {"no folder", kitty, {10}, std::nullopt, "Session has no directory"},
      {"the root folder", kitty, {10}, "/", "Session has no directory"},
  };
  for (const Whereabouts& where : cases) {
    SCOPED_TRACE(where.what);
    auto runner = std::make_shared<vessamire::testing::RecordingCommandRunner>();
    // The listing fails, so no pane can be focused and the answer has to come from the process
    // table alone.
    runner->answers = {CommandOutput{1, ""}};
    // The jump's process callback captures this table by reference, so it is declared first and
    // outlives the jump.
    const ProcessTable table{where.processes, where.applications};
    const SessionJump jump(Surroundings{.runner = runner,
                                        .processes = [&] { return table; },
                                        .environment = {},
                                        .home = "/home/ann",
                                        .clock = [] { return 0.0; }});
    const auto session = asking("claude-code:app", where.folder);
    EXPECT_EQ(jump.jump(session, {session}), (JumpOutcome{Result::described, where.line}));
    for (const auto& call : runner->calls()) {
      // Stops the test before the index below could read past a shorter command.
      ASSERT_GE(call.arguments.size(), 3u);
      EXPECT_EQ(call.arguments[2], "list-panes");  // after "-L gone": only the listing
    }
  }
}

TEST(SessionJumpClients, PicksTheClientActiveLastAndTheFirstListedOnATie) {
  // In the third listing "soon" is no number, one line has an empty name and one has no tab, so 42
  // wins although 1700000009 is larger. In the fourth only the first tab separates, and the name
  // keeps its own.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"1700000000\t/dev/pts/1\n1700000005\t/dev/pts/2\n1700000003\t/dev/pts/3\n", "/dev/pts/2"},
      {"1700000005\t/dev/pts/1\n1700000005\t/dev/pts/2\n", "/dev/pts/1"},
      {"soon\t/dev/pts/1\n1700000009\t\n1700000009\n42\t/dev/pts/4", "/dev/pts/4"},
      {"7\tname\twith a tab\n", "name\twith a tab"},
      {"", std::nullopt},
      {"\n\n-\t\n", std::nullopt},
  };
  for (const auto& [listing, client] : cases) {
    SCOPED_TRACE(listing);
    EXPECT_EQ(SessionJump::latestClient(listing), client);
  }
}

using SessionJumpHerdr = HerdrAgentPane;

TEST_F(SessionJumpHerdr, FocusesThePaneThroughHerdr) {
  const auto session = asking("claude-code:app", "/work/app");
  EXPECT_EQ(SessionJump(surroundings()).jump(session, {session}), (JumpOutcome{Result::focused, ""}));
  // The whole list is compared, so a second or different recorded action would fail as surely as a
  // missing one.
  EXPECT_EQ(actions(), (std::vector<std::vector<std::string>>{{"agent", "focus", pane}}));
}

}  // namespace sessionJumpTests
}  // namespace
}  // namespace vessamire::watch
