// Session hosts end to end on a real tmux server of the test's own: two
// programs named like an agent ("claude", a copy of the shell) run in the
// server's two windows, a real client is attached on a pseudo-terminal
// through `script`, which stands in for the terminal application. The
// process table is read from /proc, the panes and focus from tmux, and the
// watching rule judges the hosts found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ProcessTables.h"
#include "TmuxTestServer.h"
#include "SpawnedProcess.h"
#include "Terminal/PaneFocusQuery.h"
#include "Terminal/PaneMatcher.h"
#include "Terminal/TmuxMultiplexer.h"
#include "Watching/SessionHosts.h"
#include "Watching/WatchingRule.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace sessionHostsTmuxTests {

using testing::eventually;

constexpr const char* agentLoop = "while read -r line; do :; done";

class SessionHostsTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmux.program().empty()) << "tmux is not installed (scripts/install-deps.sh installs it)";
    const auto& directory = tmux.directory();
    testing::copyExecutable("/bin/sh", directory / "bin/claude");
    for (const char* project : {"projects/alpha", "projects/beta"}) {
      std::filesystem::create_directories(directory / project);
    }
    alpha = std::filesystem::canonical(directory / "projects/alpha").string();
    beta = std::filesystem::canonical(directory / "projects/beta").string();
    const std::string agent = "exec " + (directory / "bin/claude") + " -c '" + agentLoop + "' claude";
    ASSERT_TRUE(tmux.start(agent, {"-c", alpha})) << tmux.failure();
    ASSERT_TRUE(tmux.control({"new-window", "-d", "-t", "main", "-c", beta, agent}));
    const auto pid = tmux.control({"display-message", "-p", "#{pid}"});
    ASSERT_TRUE(pid);
    serverPID = std::stoi(*pid);
  }

  AgentSession session(std::string id, std::string in) const {
    return AgentSession{.id = std::move(id),
                        .kind = AgentKind::claudeCode,
                        .workingDirectory = std::move(in),
                        .status = SessionStatus::waitingForUser,
                        .startedAt = 0,
                        .lastActivityAt = TimeBase::distantFuture};
  }

  // The server's processes and this test's (the client under `script`).
  ProcessTable table() const {
    ProcessTable table = testing::liveProcessTable(serverPID);
    for (auto& process : testing::liveProcessTable(getpid()).processes) table.processes.push_back(std::move(process));
    return table;
  }

  testing::TmuxTestServer tmux;
  std::string alpha, beta;
  int32_t serverPID = 0;
};

TEST_F(SessionHostsTmux, AttachedClientShowsTheActiveWindowsAgent) {
  const auto client = tmux.attachClient("main");
  ASSERT_TRUE(client);

  const TmuxMultiplexer driver(tmux.program(), tmux.socketArguments(), tmux.runner());
  const std::vector<AgentSession> sessions{session("claude-code:alpha", alpha), session("claude-code:beta", beta)};

  // Both agents running and matched to their panes.
  ProcessTable processes;
  std::vector<HostedPane> panes;
  std::map<std::string, PaneMatch> matches;
  ASSERT_TRUE(eventually([&] {
    processes = table();
    const auto listed = driver.panes();
    panes = listed ? *listed : std::vector<HostedPane>{};
    matches = PaneMatcher::match(sessions, panes, processes);
    return matches.size() == 2 && matches.at("claude-code:alpha").target() && matches.at("claude-code:beta").target();
  }));

  // The terminal application: the `script` above the client.
  int32_t terminal = 0;
  for (const auto& process : processes.processes) {
    if (process.pid == *client) terminal = process.parentPID;
  }
  for (const auto& process : processes.processes) {
    if (process.pid == terminal && process.name != "script") terminal = process.parentPID;
  }
  ASSERT_NE(terminal, 0);
  processes.guiApplicationPIDs = {terminal};

  const auto listing = PaneFocusQuery::tmux(tmux.program(), tmux.socketArguments(), *tmux.runner());
  ASSERT_TRUE(listing);
  const auto found = SessionHosts::find(sessions, processes, panes, matches, {{driver.id(), *listing}});

  const auto& alphaTarget = *matches.at("claude-code:alpha").target();
  const auto& betaTarget = *matches.at("claude-code:beta").target();
  EXPECT_TRUE(found.unplaced.empty());
  EXPECT_EQ(found.hosts, (std::map<std::string, SessionHost>{
                             {"claude-code:alpha",
                              SessionHost{.applicationPIDs = {terminal},
                                          .agentPID = alphaTarget.agentPID,
                                          .surface = SessionHost::Pane{driver.id(), PaneFocus::active}}},
                             {"claude-code:beta",
                              SessionHost{.applicationPIDs = {terminal},
                                          .agentPID = betaTarget.agentPID,
                                          .surface = SessionHost::Pane{driver.id(), PaneFocus::hidden}}},
                         }));

  const Frontmost front{.applicationPID = terminal, .bundleID = "com.apple.Terminal",
                        .kind = HostApplicationKind::terminal};
  EXPECT_EQ(WatchingRule::verdict("claude-code:alpha", found.hosts, front),
            (WatchingVerdict{Watching::watching, WatchingVerdict::Reason::sure}));
  EXPECT_EQ(WatchingRule::verdict("claude-code:beta", found.hosts, front),
            (WatchingVerdict{Watching::notWatching, WatchingVerdict::Reason::paneHidden}));
}

}  // namespace sessionHostsTmuxTests
}  // namespace
}  // namespace vessamire
