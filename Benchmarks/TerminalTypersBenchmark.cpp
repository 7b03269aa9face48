// The pure work around typing an answer into a GUI terminal, on a busy
// machine: finding an agent's seat in a table of a few thousand processes,
// matching Ghostty's terminals to the agent by folder, reading a long
// Ghostty listing, and cleaning a reply of the longest allowed size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Terminal/GhosttyTyper.h"
#include "Terminal/QuestionAnswer.h"
#include "Terminal/TerminalSeat.h"

namespace {
namespace terminalTypersBenchmark {

using namespace vessamire;

RunningProcess process(int32_t pid, int32_t parent, std::string name, std::optional<std::string> directory,
                       std::optional<std::string> tty) {
  RunningProcess p;
  p.pid = pid;
  p.parentPID = parent;
  p.name = std::move(name);
  p.arguments = {p.name};
  p.workingDirectory = std::move(directory);
  p.startedAt = pid;
  p.tty = std::move(tty);
  p.readsTerminal = true;
  return p;
}

// Ghostty (pid 100) with `tabs` tabs, each login > zsh > (every fourth) claude
// in a folder of its own; 3000 unrelated background processes after them.
struct Machine {
  ProcessTable table;
  std::vector<GhosttyTerminal> terminals;
  RunningProcess agent;
  std::string listing = "ok\n";

  explicit Machine(int tabs) {
    table.processes.push_back(process(1, 0, "launchd", "/", std::nullopt));
    table.processes.push_back(process(100, 1, "ghostty", "/", std::nullopt));
    table.guiApplicationPIDs = {100};
    for (int tab = 0; tab < tabs; ++tab) {
      const std::string tty = "ttys" + std::to_string(tab);
      const std::string folder = "/Users/me/work/project-" + std::to_string(tab);
      const int32_t base = 1000 + tab * 10;
      table.processes.push_back(process(base, 100, "login", "/", tty));
      table.processes.push_back(process(base + 1, base, "zsh", folder, tty));
      if (tab % 4 == 0) table.processes.push_back(process(base + 2, base + 1, "claude", folder, tty));
      terminals.push_back({"T" + std::to_string(tab), folder});
      listing += "T" + std::to_string(tab) + "\t" + folder + "\n";
    }
    for (int32_t pid = 20000; pid < 23000; ++pid) {
      table.processes.push_back(process(pid, 1, "worker", "/var/db", std::nullopt));
    }
    agent = table.processes[4];  // the claude of the first tab
  }
};

void BM_SeatOfAgent(benchmark::State& state) {
  const Machine machine(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(TerminalSeat::of(machine.agent, machine.table));
}
BENCHMARK(BM_SeatOfAgent)->Arg(8)->Arg(64);

void BM_GhosttyMatch(benchmark::State& state) {
  const Machine machine(static_cast<int>(state.range(0)));
  const TerminalSeat seat = *TerminalSeat::of(machine.agent, machine.table);
  const ResolvePath same = [](const std::string& path) { return path; };
  for (auto _ : state) {
    benchmark::DoNotOptimize(GhosttyMatcher::terminal(seat, machine.terminals, machine.table, same));
  }
}
BENCHMARK(BM_GhosttyMatch)->Arg(8)->Arg(64);

void BM_GhosttyListing(benchmark::State& state) {
  const Machine machine(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(GhosttyTyper::terminals(machine.listing));
}
BENCHMARK(BM_GhosttyListing)->Arg(64);

void BM_PrepareReply(benchmark::State& state) {
  std::string reply;
  while (reply.size() < 990) reply += "use the second option,\tthen caf\xC3\xA9\n";
  for (auto _ : state) benchmark::DoNotOptimize(ReplyText::prepared(reply));
}
BENCHMARK(BM_PrepareReply);

}  // namespace terminalTypersBenchmark
}  // namespace
