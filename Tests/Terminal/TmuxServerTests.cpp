// The tmux driver against a real tmux server of the test's own: a private
// socket name in a private socket directory, panes running `cat`, and the
// server killed when each test ends.
#include <gtest/gtest.h>

#include "Platform/Processes.h"
#include "RecordingCommandRunner.h"
#include "TemporaryDirectory.h"
#include "TmuxTestServer.h"
#include "Terminal/TmuxMultiplexer.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace tmuxServerTests {

using testing::RecordingCommandRunner;
using testing::TemporaryDirectory;
using testing::TmuxTestServer;
using testing::eventually;

// Starts a new server with one pane for each test. A fatal failure in SetUp makes GoogleTest skip
// the test body, so the bodies can use the driver without checking it.
class TmuxServer : public ::testing::Test {
 protected:
  // The server has to be running before its runner, program and driver are taken from it.
  void SetUp() override {
    ASSERT_TRUE(server.start("exec cat")) << server.failure();
    runner = server.runner();
    tmux = server.program();
    driver = std::make_unique<TmuxMultiplexer>(server.driver());
  }

  Expected<std::string, MultiplexerError> control(std::vector<std::string> arguments) const {
    return server.control(std::move(arguments));
  }

  // Keeps the newline that tmux prints after the id, so callers compare with the id plus "\n". A
  // failed command gives an empty string, which matches no pane.
  std::string activePane() const {
    auto active = control({"display-message", "-p", "-t", "main", "#{pane_id}"});
    return active ? *active : "";
  }

  // A failed capture reads as an empty screen, so a polling caller simply tries again.
  std::string screen(const HostedPane& pane) const {
    auto text = driver->visibleText(pane, 40);
    return text ? *text : "";
  }

  TmuxTestServer server;
  // Refers to the member above, so it must stay declared after server: members are initialised in
  // declaration order. Reverse destruction also drops the driver before the server.
  const TemporaryDirectory& directory = server.directory();
  std::string tmux;
  std::shared_ptr<const CommandRunner> runner;
  std::unique_ptr<TmuxMultiplexer> driver;
};

TEST_F(TmuxServer, ListsThePanesRunningCat) {
  ASSERT_TRUE(control({"split-window", "-t", "main", "exec cat"}).hasValue());
  // Both panes are listed at once, even if their commands are still starting; fields that depend
  // on the running process are polled for further down.
  const auto panes = driver->panes();
  ASSERT_TRUE(panes.hasValue()) << debugDescription(panes.error());
  ASSERT_EQ(panes->size(), 2u);
  for (const auto& pane : *panes) {
    EXPECT_EQ(pane.host, "tmux -L " + server.name());
    EXPECT_EQ(pane.kind, MultiplexerKind::tmux);
    EXPECT_EQ(pane.paneID.front(), '%');
    EXPECT_EQ(pane.stableID, pane.paneID);
    EXPECT_TRUE(pane.rootPID);
    EXPECT_EQ(pane.foregroundPIDs, std::nullopt);
    EXPECT_EQ(pane.agentLabel, std::nullopt);
  }
  // Each pane's shell replaces itself with cat in its own time, and tmux
  // learns the directory from the running process.
  const auto runsCat = [&](const HostedPane& pane) {
    // Asks the operating system about the root process as well as tmux, so rootPID is shown to be
    // the process that became cat and not a parent shell.
    const auto record = pane.rootPID ? platform::processRecord(*pane.rootPID) : std::nullopt;
    return record && record->shortName == "cat" && pane.foregroundCommand == "cat" &&
           pane.workingDirectory == directory.path();
  };
  EXPECT_TRUE(eventually([&] {
    // Lists again on each attempt, because the panes taken earlier hold the values of that moment.
    const auto again = driver->panes();
    return again && again->size() == 2 && runsCat((*again)[0]) && runsCat((*again)[1]);
  }));
}

TEST_F(TmuxServer, FocusSelectsThePane) {
  ASSERT_TRUE(control({"split-window", "-t", "main", "exec cat"}).hasValue());
  const auto panes = driver->panes();
  ASSERT_TRUE(panes.hasValue());
  ASSERT_EQ(panes->size(), 2u);
  // Returning to the first pane shows that focus moves in both directions.
  for (const auto& pane : {(*panes)[0], (*panes)[1], (*panes)[0]}) {
    ASSERT_TRUE(driver->focus(pane).hasValue()) << pane.paneID;
    EXPECT_EQ(activePane(), pane.paneID + "\n");
  }
}

TEST_F(TmuxServer, TypedTextWithATrailingSemicolonReadsBack) {
  const auto panes = driver->panes();
  ASSERT_TRUE(panes.hasValue());
  ASSERT_EQ(panes->size(), 1u);
  const HostedPane pane = panes->front();
  // Without the driver's escape tmux would take the last semicolon as a separator and it would not
  // reach the pane. The one in the middle needs nothing.
  ASSERT_TRUE(driver->sendText("echo a;b;", pane).hasValue());
  ASSERT_TRUE(driver->send({TerminalKey::enter()}, pane).hasValue());
  // The terminal echoes the line as typed, then cat prints it back (once
  // cat reads: the next line waits for that, so the two do not interleave).
  EXPECT_TRUE(eventually([&] { return screen(pane).starts_with("echo a;b;\necho a;b;\n"); })) << screen(pane);
  ASSERT_TRUE(driver->send({TerminalKey::digit(7), TerminalKey::enter()}, pane).hasValue());
  EXPECT_TRUE(eventually([&] { return screen(pane).starts_with("echo a;b;\necho a;b;\n7\n7\n"); })) << screen(pane);
}

TEST_F(TmuxServer, DeadPanesAreNotListedAndGonePanesFail) {
  // Must come before the split: with this option the pane stays after its command exits, which
  // gives a dead pane to leave out of the listing.
  ASSERT_TRUE(control({"set-option", "-g", "remain-on-exit", "on"}).hasValue());
  auto dead = control({"split-window", "-P", "-F", "#{pane_id}", "-t", "main", "true"});
  ASSERT_TRUE(dead.hasValue());
  // Cuts the newline off the printed id so that it can serve as a target.
  const std::string deadID = dead->substr(0, dead->find('\n'));
  // The command exits in its own time; listing before tmux has marked the pane dead could still
  // show it.
  ASSERT_TRUE(eventually([&] {
    const auto flag = control({"display-message", "-p", "-t", deadID, "#{pane_dead}"});
    return flag && *flag == "1\n";
  }));
  const auto panes = driver->panes();
  ASSERT_TRUE(panes.hasValue());
  ASSERT_EQ(panes->size(), 1u);
  EXPECT_NE(panes->front().paneID, deadID);

  // Removes the dead pane for good, so its well-formed id passes the driver's check and the
  // failure comes from tmux itself, as exit status 1.
  ASSERT_TRUE(control({"kill-pane", "-t", deadID}).hasValue());
  const HostedPane gone{.host = driver->id(), .kind = MultiplexerKind::tmux, .paneID = deadID};
  EXPECT_EQ(driver->focus(gone).error(), MultiplexerError::failed(1));
  EXPECT_EQ(driver->visibleText(gone, 10).error(), MultiplexerError::failed(1));
}

TEST_F(TmuxServer, RefusedIdentifiersRunNoCommand) {
  // Records the calls and passes them on to the real runner, so a command that slipped through
  // would reach the server.
  auto recording = std::make_shared<RecordingCommandRunner>(runner);
  const TmuxMultiplexer guarded(tmux, {"-L", server.name()}, recording);
  for (const std::string id : {"%0;kill-server", "main", "-t", "%0 %1", ""}) {
    const HostedPane pane{.host = guarded.id(), .kind = MultiplexerKind::tmux, .paneID = id};
    EXPECT_EQ(guarded.sendText("kill-server", pane).error(), MultiplexerError::unsafeIdentifier()) << id;
    EXPECT_EQ(guarded.send({TerminalKey::enter()}, pane).error(), MultiplexerError::unsafeIdentifier()) << id;
    EXPECT_EQ(guarded.focus(pane).error(), MultiplexerError::unsafeIdentifier()) << id;
    EXPECT_EQ(guarded.visibleText(pane, 5).error(), MultiplexerError::unsafeIdentifier()) << id;
  }
  // Has to be checked before the listing below, which does run a command. That listing then finds
  // the one original pane, so the server is still alive.
  EXPECT_TRUE(recording->calls().empty());
  const auto panes = guarded.panes();
  ASSERT_TRUE(panes.hasValue());
  EXPECT_EQ(panes->size(), 1u);
}

TEST_F(TmuxServer, AServerThatIsNotRunningIsAFailedCommand) {
  // No server was started under this socket name, and listing panes does not start one, so tmux
  // exits with status 1.
  const TmuxMultiplexer absent(tmux, {"-L", server.name() + "-absent"}, runner);
  const auto panes = absent.panes();
  ASSERT_FALSE(panes.hasValue());
  EXPECT_EQ(panes.error(), MultiplexerError::failed(1));
}

}  // namespace tmuxServerTests
}  // namespace
}  // namespace vessamire
