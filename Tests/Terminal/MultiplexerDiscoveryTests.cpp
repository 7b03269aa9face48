/*
 * Checks how running multiplexers are found from a process table: which processes belong to a
 * kind, in what order, and which socket arguments their command lines carry. The first tests use
 * hand-written tables and argument lists. The last one starts a real tmux server, builds a table
 * entry from the system's record of it, and passes the discovered socket arguments to the driver,
 * so that parsing, discovery and listing are tried as one chain. That test needs tmux to be
 * installed.
 */
#include "Terminal/MultiplexerDiscovery.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Processes.h"
#include "TmuxTestServer.h"
#include "Terminal/ListingText.h"
#include "Terminal/TmuxMultiplexer.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace multiplexerDiscoveryTests {

using Arguments = std::vector<std::string>;

// The parent pid stays at its default, since the tests that use this helper look at names,
// arguments and start times.
RunningProcess process(int32_t pid, std::string name, Arguments arguments, std::optional<Time> startedAt) {
  return RunningProcess{.pid = pid, .name = std::move(name), .arguments = std::move(arguments), .startedAt = startedAt};
}

TEST(MultiplexerDiscovery, SocketArgumentsComeFromTheFirstSocketOptionBeforeTheCommand) {
  // Each pair is a command line and the socket arguments expected from it. A joined value is
  // split, so -Lwork becomes -L and work. Options with a value must consume it: in -f -L -L x the
  // first -L is the value of -f, and the second one names the socket. The search ends at the first
  // plain word or at a double dash, a lone dash is passed over, and a socket option without a
  // value gives nothing.
  const std::vector<std::pair<Arguments, Arguments>> cases{
      {{"tmux", "-L", "work", "attach"}, {"-L", "work"}},
      {{"tmux", "-S/tmp/tmux-501/default"}, {"-S", "/tmp/tmux-501/default"}},
      {{"tmux", "-Lwork"}, {"-L", "work"}},
      {{"tmux", "new-session", "-d"}, {}},
      {{"tmux", "-f", "/etc/tmux.conf", "-L", "name"}, {"-L", "name"}},
      {{"tmux", "-f", "-L", "-L", "x"}, {"-L", "x"}},
      {{"tmux", "-c", "ls", "-S", "/s"}, {"-S", "/s"}},
      {{"tmux", "-T", "RGB", "-L", "n"}, {"-L", "n"}},
      {{"tmux", "-u", "-2", "-L", "n"}, {"-L", "n"}},
      {{"tmux", "-", "-L", "n"}, {"-L", "n"}},
      {{"tmux", "-S", "-L"}, {"-S", "-L"}},
      {{"tmux", "-L"}, {}},
      {{"tmux", "-f", "conf"}, {}},
      {{"tmux", "new", "-L", "x"}, {}},
      {{"tmux", "--", "-L", "x"}, {}},
      {{"tmux", "-vL", "x"}, {}},
      {{"tmux"}, {}},
      {{}, {}},
  };
  for (const auto& [line, expected] : cases) {
    // Brackets around each word keep the word boundaries visible in a failure message.
    std::string shown;
    for (const auto& word : line) shown += "[" + word + "]";
    EXPECT_EQ(MultiplexerDiscovery::socketArguments(line), expected) << shown;
  }
}

TEST(MultiplexerDiscovery, ProcessesOfAKindOldestFirstUnknownTimesLast) {
  // Names match whole but without regard to case: TMUX and Tmux count, tmuxinator does not,
  // although it is the oldest entry. A start time that is not a number must be treated as unknown,
  // because comparing it directly would break the ordering a sort relies on.
  const ProcessTable table{.processes = {
                               process(9, "tmux", {"tmux", "attach"}, 30.0),
                               process(8, "TMUX", {"TMUX"}, std::nullopt),
                               process(3, "tmux", {"tmux", "-L", "work"}, 10.0),
                               process(4, "tmuxinator", {"tmuxinator"}, 1.0),
                               process(7, "herdr", {"herdr"}, 5.0),
                               process(2, "tmux", {"tmux", "-L", "work", "attach"}, 10.0),
                               process(6, "tmux", {"tmux"}, std::nan("")),
                               process(5, "Tmux", {"tmux", "-S", "/s"}, 20.0),
                               process(1, "tmux", {"tmux"}, std::nullopt),
                           }};
  std::vector<int32_t> pids;
  for (const auto& found : MultiplexerDiscovery::processes(MultiplexerKind::tmux, table)) pids.push_back(found.pid);
  // Pids 2 and 3 both started at 10, so the lower pid goes first, followed by 5 at 20 and 9 at 30.
  // The ones without a usable time come last, again by pid: 1, 6, 8.
  EXPECT_EQ(pids, (std::vector<int32_t>{2, 3, 5, 9, 1, 6, 8}));
  const auto herdr = MultiplexerDiscovery::processes(MultiplexerKind::herdr, table);
  ASSERT_EQ(herdr.size(), 1u);
  EXPECT_EQ(herdr.front().pid, 7);

  // Follows the order above with repeats dropped: 2 and 3 share one socket, 5 adds another, and
  // the other four have no socket option and give a single empty list.
  EXPECT_EQ(MultiplexerDiscovery::tmuxSockets(table),
            (std::vector<Arguments>{{"-L", "work"}, {"-S", "/s"}, {}}));
  EXPECT_TRUE(MultiplexerDiscovery::tmuxSockets(ProcessTable{}).empty());
}

TEST(MultiplexerDiscovery, UsualPathsInTheOrderToTry) {
  EXPECT_EQ(MultiplexerDiscovery::usualPaths(MultiplexerKind::tmux, "/home/me"),
            (std::array<std::string, 5>{"/home/me/.local/bin/tmux", "/opt/homebrew/bin/tmux", "/usr/local/bin/tmux",
                                        "/home/me/.cargo/bin/tmux", "/usr/bin/tmux"}));
  // A trailing slash in the home directory is kept as it is, so the joined path has two slashes.
  EXPECT_EQ(MultiplexerDiscovery::usualPaths(MultiplexerKind::herdr, "/home/me/"),
            (std::array<std::string, 5>{"/home/me//.local/bin/herdr", "/opt/homebrew/bin/herdr",
                                        "/usr/local/bin/herdr", "/home/me//.cargo/bin/herdr", "/usr/bin/herdr"}));
}

// The server of a private socket, as the process table shows it, is found
// and its socket arguments reach it.
TEST(MultiplexerDiscovery, FindsARunningPrivateServerInTheProcessTable) {
  testing::TmuxTestServer tmux;
  ASSERT_FALSE(tmux.program().empty()) << "tmux is not installed";
  ASSERT_TRUE(tmux.start("exec cat")) << tmux.failure();
  const auto pidText = tmux.control({"display-message", "-p", "#{pid}"});
  ASSERT_TRUE(pidText);
  // The number is cut at the newline before parsing. Without a newline, find returns npos and
  // substr keeps the whole text.
  const auto pid = listing::decimalInt32(pidText->substr(0, pidText->find('\n')));
  ASSERT_TRUE(pid);
  const auto record = platform::processRecord(*pid);
  ASSERT_TRUE(record);
  const std::string path = record->executablePath;
  ProcessTable table;
  // The name is the last component of the executable path. If there is no slash, npos plus one
  // wraps to zero and the whole path is used.
  table.processes.push_back(RunningProcess{.pid = *pid,
                                           .parentPID = record->parentPID,
                                           .name = path.substr(path.rfind('/') + 1),
                                           .arguments = platform::processArguments(*pid),
                                           .startedAt = TimeBase::fromUnixSeconds(record->startedAt)});
  const auto sockets = MultiplexerDiscovery::tmuxSockets(table);
  // Must stop the test on a mismatch, because front() below needs a non-empty list.
  ASSERT_EQ(sockets, std::vector<Arguments>{tmux.socketArguments()});

  const TmuxMultiplexer driver(tmux.program(), sockets.front(), tmux.runner());
  // The driver gets the discovered arguments, not those of the test server, so a pane in the
  // answer proves that they reach the private socket.
  const auto panes = driver.panes();
  ASSERT_TRUE(panes.hasValue());
  EXPECT_EQ(panes->size(), 1u);
}

}  // namespace multiplexerDiscoveryTests
}  // namespace
}  // namespace vessamire
