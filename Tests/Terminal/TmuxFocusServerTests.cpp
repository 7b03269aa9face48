// Pane focus asked of a real tmux server of the test's own, with a real
// client attached on a pseudo-terminal (through `script`).
#include <gtest/gtest.h>

#include "Platform/Processes.h"
#include "TmuxTestServer.h"
#include "Terminal/PaneFocusQuery.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace tmuxFocusServerTests {

using testing::eventually;
using testing::TmuxTestServer;
using Entry = PaneFocusListing::Entry;

class TmuxFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmux.program().empty()) << "tmux is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(tmux.start("exec cat")) << tmux.failure();
    first = tmux.firstLine({"display-message", "-p", "-t", "main", "#{pane_id}"});
    second = tmux.firstLine({"split-window", "-d", "-P", "-F", "#{pane_id}", "-t", first, "exec cat"});
    other = tmux.firstLine({"new-window", "-d", "-P", "-F", "#{pane_id}", "-t", "main", "exec cat"});
    ASSERT_FALSE(first.empty() || second.empty() || other.empty());
  }

  std::optional<PaneFocusListing> query() const {
    return PaneFocusQuery::tmux(tmux.program(), tmux.socketArguments(), *tmux.runner());
  }

  TmuxTestServer tmux;
  std::string first, second, other;
};

TEST_F(TmuxFocus, AnAttachedClientShowsTheActivePaneAndItsNeighbour) {
  const auto client = tmux.attachClient("main");
  ASSERT_TRUE(client);
  // The client is the tmux process that `script` started on its terminal.
  const auto record = platform::processRecord(*client);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->shortName.starts_with("tmux")) << record->shortName;

  const std::vector<int32_t> clients{*client};
  const auto listing = query();
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->panes, (std::map<std::string, Entry>{{first, {PaneFocus::active, clients}},
                                                          {second, {PaneFocus::visible, clients}},
                                                          {other, {PaneFocus::hidden, clients}}}));

  ASSERT_TRUE(tmux.control({"resize-pane", "-Z", "-t", first}));
  const auto zoomed = query();
  ASSERT_TRUE(zoomed);
  EXPECT_EQ(zoomed->panes.at(first), (Entry{PaneFocus::active, clients}));
  EXPECT_EQ(zoomed->panes.at(second), (Entry{PaneFocus::hidden, clients}));
}

TEST_F(TmuxFocus, ADetachedSessionIsHiddenWithNoClients) {
  const auto listing = query();
  ASSERT_TRUE(listing);
  for (const auto& id : {first, second, other}) {
    EXPECT_EQ(listing->panes.at(id), (Entry{PaneFocus::hidden, std::vector<int32_t>{}})) << id;
  }

  const auto client = tmux.attachClient("main");
  ASSERT_TRUE(client);
  const std::string detached =
      tmux.firstLine({"new-session", "-d", "-P", "-F", "#{pane_id}", "-s", "side", "exec cat"});
  const auto withSide = query();
  ASSERT_TRUE(withSide);
  EXPECT_EQ(withSide->panes.at(detached), (Entry{PaneFocus::hidden, std::vector<int32_t>{}}));
  EXPECT_EQ(withSide->panes.at(first), (Entry{PaneFocus::active, std::vector<int32_t>{*client}}));
}

// The shown window linked into a detached session is listed twice, the
// detached session's line after the attached one's: the panes keep the
// focus the attached client gives them.
TEST_F(TmuxFocus, AWindowLinkedIntoADetachedSessionKeepsItsShownFocus) {
  const auto client = tmux.attachClient("main");
  ASSERT_TRUE(client);
  ASSERT_TRUE(tmux.control({"new-session", "-d", "-s", "zz-linked", "exec cat"}));
  ASSERT_TRUE(tmux.control({"link-window", "-d", "-s", "main:0", "-t", "zz-linked:5"}));
  const auto lines = tmux.control({"list-panes", "-a", "-F", "#{pane_id} #{session_name}"});
  ASSERT_TRUE(lines);
  ASSERT_LT(lines->find(first + " main"), lines->find(first + " zz-linked")) << *lines;

  const std::vector<int32_t> clients{*client};
  const auto listing = query();
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->panes.at(first), (Entry{PaneFocus::active, clients}));
  EXPECT_EQ(listing->panes.at(second), (Entry{PaneFocus::visible, clients}));
  EXPECT_EQ(listing->panes.at(other), (Entry{PaneFocus::hidden, clients}));
}

TEST_F(TmuxFocus, AServerThatIsNotRunningGivesNoListing) {
  EXPECT_EQ(PaneFocusQuery::tmux(tmux.program(), {"-L", "vessamire-absent-server"}, *tmux.runner()), std::nullopt);
}

}  // namespace tmuxFocusServerTests
}  // namespace
}  // namespace vessamire
