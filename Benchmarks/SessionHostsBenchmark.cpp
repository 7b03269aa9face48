// Placing every live session on screen, as the host does on each refresh:
// session hosts over a machine of a few thousand processes with a busy tmux
// server, and the editor state and focus link checks a jump makes.
#include <benchmark/benchmark.h>

#include <string>

#include "Jump/EditorWindow.h"
#include "Jump/TerminalFocusLink.h"
#include "Watching/SessionHosts.h"

namespace {
namespace sessionHostsBenchmark {

using namespace vessamire;

RunningProcess process(int32_t pid, int32_t parent, std::string name, std::optional<std::string> directory = {}) {
  RunningProcess p;
  p.pid = pid;
  p.parentPID = parent;
  // Copies the name and so must come before the next line, which moves it away.
  p.arguments = {name};
  p.name = std::move(name);
  p.workingDirectory = std::move(directory);
  // The same for every process, so start times tell none of them apart.
  p.startedAt = 1;
  return p;
}

// `sessions` agents, each in a pane of one tmux server (half of them
// matched, a quarter ambiguous, a quarter to the jump alone), two terminal
// applications with a client each, and filler processes.
struct Machine {
  std::vector<AgentSession> sessions;
  ProcessTable table;
  std::vector<HostedPane> panes;
  SessionHosts::Matches matches;
  SessionHosts::FocusListings focus;

  // Process ids are laid out in ranges: terminals from 100 and 200, the tmux server at 300,
  // sessions from 1000 and fillers from 10,000. Each session takes two ids, so the ranges stay
  // apart up to 4500 sessions. With 8 sessions the table holds 3023 processes, nearly all fillers.
  explicit Machine(int count) {
    table.guiApplicationPIDs = {100, 200};
    // Builds the chain terminal, shell, tmux client, for example 100, 101, 102. The clients' ids,
    // 102 and 202, are named again in the focus listing below and must agree with it.
    for (int32_t app : {100, 200}) {
      table.processes.push_back(process(app, 1, "Terminal"));
      table.processes.push_back(process(app + 1, app, "zsh"));
      table.processes.push_back(process(app + 2, app + 1, "tmux"));
    }
    // The server's parent is process 1, not a terminal, so following parents up from an agent
    // never reaches an application; only the listed clients lead there.
    table.processes.push_back(process(300, 1, "tmux"));
    for (int32_t filler = 0; filler < 3000; ++filler) table.processes.push_back(process(10'000 + filler, 1, "helper"));
    PaneFocusListing listing;
    for (int i = 0; i < count; ++i) {
      const int32_t shell = 1000 + 2 * i;
      // Integer division gives sessions 0 and 1 the same "project0", so a directory alone does not
      // identify a session.
      const std::string directory = "/home/dev/src/project" + std::to_string(i / 2);
      table.processes.push_back(process(shell, 300, "zsh"));
      table.processes.push_back(process(shell + 1, shell, "claude", directory));
      const HostedPane pane{.host = "tmux-default", .kind = MultiplexerKind::tmux, .paneID = "%" + std::to_string(i),
                            .rootPID = shell};
      panes.push_back(pane);
      // The key must equal the pane's `paneID`. Panes 0, 3, 6 and so on are active, the others
      // hidden, and each lists both clients.
      listing.panes["%" + std::to_string(i)] = {i % 3 == 0 ? PaneFocus::active : PaneFocus::hidden,
                                               std::vector<int32_t>{102, 202}};
      const std::string id = "claude-code:" + std::to_string(i);
      sessions.push_back(AgentSession{.id = id, .kind = AgentKind::claudeCode, .workingDirectory = directory,
                                      .lastActivityAt = 100});
      // Sessions 0 and 2 are hosted, 1 is ambiguous and 3 gets no entry at all; the pattern
      // repeats every four.
      if (i % 2 == 0) matches.emplace(id, PaneMatch::hosted(HostedTarget{.pane = pane, .agentPID = shell + 1}));
      else if (i % 4 == 1) matches.emplace(id, PaneMatch::ambiguous());
    }
    // The key is the same host name that the panes carry.
    focus.emplace("tmux-default", std::move(listing));
  }
};

void SessionHostsFind(benchmark::State& state) {
  const Machine machine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto found = SessionHosts::find(machine.sessions, machine.table, machine.panes, machine.matches, machine.focus);
    benchmark::DoNotOptimize(found);
  }
  // Counts sessions rather than calls, so the rates for 8 and 64 can be compared directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SessionHostsFind)->Arg(8)->Arg(64);

void EditorOpenFolders(benchmark::State& state) {
  std::string windows;
  for (int i = 0; i < state.range(0); ++i) {
    if (i) windows += ",";
    // The raw string breaks off around the index, so window 2 gets a folder ending in "app2". The
    // space in the path is written as %20, as in a file URL.
    windows += R"({"folder":"file:///Users/dev/My%20Projects/app)" + std::to_string(i) +
               R"(","uiState":{"mode":1,"x":0,"y":25,"width":1512,"height":920}})";
  }
  // The trailing underscore keeps the text apart from the benchmark's own `state`.
  const std::string state_ = R"({"theme":"vs-dark","windowsState":{"openedWindows":[)" + windows + "]}}";
  for (auto _ : state) {
    auto folders = EditorWindow::openFolders(state_);
    benchmark::DoNotOptimize(folders);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(state_.size()));
}
BENCHMARK(EditorOpenFolders)->Arg(4)->Arg(64);

// Both optionals hold a value, so the case where the link or the bundle is absent is not measured.
void WarpFocusLink(benchmark::State& state) {
  const std::optional<std::string> link = "warp://session/0123456789abcdef0123456789abcdef";
  const std::optional<std::string> bundle = "dev.warp.Warp-Stable";
  for (auto _ : state) {
    auto url = TerminalFocusLink::url(link, bundle);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(WarpFocusLink);

}  // namespace sessionHostsBenchmark
}  // namespace
