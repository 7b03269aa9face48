// Pane matching and jump resolution over a busy machine's process table:
// a few thousand processes, of which some dozens are agents in tmux panes
// and terminal windows, with one live session per agent.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Jump/JumpResolver.h"
#include "ProcessTables.h"
#include "Terminal/PaneMatcher.h"

namespace {
namespace paneMatchingBenchmark {

using namespace vessamire;

using vessamire::testing::runningProcess;

// Builds one consistent picture of a machine and times two questions on it: which pane each
// session belongs to, and where a single session's jump leads. machine() makes processes, panes
// and sessions from the same index, so an agent's directory and kind agree across all three. Both
// benchmarks build it once before the loop and only read it afterwards.
struct Machine {
  ProcessTable table;
  std::vector<HostedPane> panes;
  std::vector<AgentSession> sessions;
};

// `agents` agents, half of them in tmux panes (one shell each) and half in
// a terminal application, among `others` unrelated processes.
Machine machine(int agents, int others) {
  Machine m;
  m.table.processes.push_back(runningProcess(100, 1, "Terminal", {}, std::nullopt, 1));
  m.table.processes.push_back(runningProcess(200, 1, "tmux", {"tmux"}, std::nullopt, 1));
  // Only Terminal is listed as a graphical application, so the parent chain of an agent under tmux
  // reaches none.
  m.table.guiApplicationPIDs = {100};
  for (int i = 0; i < others; ++i) {
    // These ids start at 10000 and agent ids grow from 1000 by two, so more than 4500 agents would
    // collide with them.
    m.table.processes.push_back(runningProcess(10000 + i, 1, "worker" + std::to_string(i % 50),
                                               {"/usr/libexec/worker"}, "/var/db/" + std::to_string(i), 2));
  }
  const AgentKind kinds[] = {AgentKind::claudeCode, AgentKind::codex, AgentKind::openCode, AgentKind::pi};
  const char* names[] = {"claude", "node", "opencode", "pi"};
  for (int i = 0; i < agents; ++i) {
    const int32_t shell = 1000 + 2 * i;
    const int32_t agent = shell + 1;
    const std::string directory = "/Users/dev/projects/repository-" + std::to_string(i);
    // Kind and host both follow i, so claude and opencode always land in tmux, codex and pi in
    // Terminal.
    const bool inTmux = i % 2 == 0;
    m.table.processes.push_back(runningProcess(shell, inTmux ? 200 : 100, "zsh", {"-zsh"}, directory, 3));
    std::vector<std::string> arguments = {names[i % 4]};
    // The process name here is just node; the script path and the resumed id, the same as in the
    // session's id, tell what runs.
    if (i % 4 == 1) arguments = {"node", "/usr/lib/node_modules/@openai/codex/bin/codex.js", "resume", "id-" + std::to_string(i)};
    m.table.processes.push_back(runningProcess(agent, shell, names[i % 4], arguments, directory, 10 + i));
    if (inTmux) {
      m.panes.push_back(HostedPane{.host = "tmux",
                                   .kind = MultiplexerKind::tmux,
                                   .paneID = "%" + std::to_string(i),
                                   .stableID = "%" + std::to_string(i),
                                   .rootPID = shell,
                                   .foregroundCommand = names[i % 4]});
    }
    const std::string prefix = i % 4 == 1 ? "codex:" : "agent:";
    m.sessions.push_back(AgentSession{.id = prefix + "id-" + std::to_string(i),
                                      .kind = kinds[i % 4],
                                      .workingDirectory = directory,
                                      .status = SessionStatus::working,
                                      .startedAt = 20.0 + i,
                                      .lastActivityAt = 5000});
  }
  return m;
}

void PlaceSessions(benchmark::State& state) {
  const Machine m = machine(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    auto placed = PaneMatcher::place(m.sessions, m.panes, m.table);
    benchmark::DoNotOptimize(placed);
  }
  // Counts all sessions, including the half that have no pane.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.sessions.size()));
}
// The arguments are agents, then unrelated processes; the larger case makes 2 + 3000 + 80 = 3082
// processes.
BENCHMARK(PlaceSessions)->Args({8, 500})->Args({40, 3000});

void ResolveOneSession(benchmark::State& state) {
  const Machine m = machine(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // Session 1 runs under Terminal, with the chain 1003, 1002, 100, so a target can be found
  // without panes. It needs at least two agents.
  const AgentSession& session = m.sessions[1];
  for (auto _ : state) {
    auto resolution = JumpResolver::resolve(session, m.table);
    // Marks the run as failed, so a quick miss is not reported as a good time.
    if (!resolution.target()) state.SkipWithError("no target");
    benchmark::DoNotOptimize(resolution);
  }
}
BENCHMARK(ResolveOneSession)->Args({8, 500})->Args({40, 3000});

}  // namespace paneMatchingBenchmark
}  // namespace
