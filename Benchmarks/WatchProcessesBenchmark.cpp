// What lumbra-watch spends on the agents' processes while nothing happens:
// a minute of its steps (one a second: a liveness check and a match of the
// shown sessions) with sessions shown idle and a few agents running, two
// Codex stand-ins holding their rollouts open as `codex exec` does and a
// Claude Code one, among the machine's processes as /proc lists them.
//  - IdleMinute: CPU seconds per idle minute (cpu_s), the process tables
//    read in it (tables) and the agents whose open files were read
//    (held_reads);
//  - Match: one match that reads the table and the agents' open files, in
//    CPU seconds (what a heartbeat or a seeking session costs).
// The argument is the number of sessions shown. Quiet transcripts (older
// than the panel shows) never reach this: how many there are changes
// nothing here.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/Environment.h"
#include "Platform/Clock.h"
#include "SessionProcesses.h"

namespace {
namespace watchProcessesBenchmark {

namespace fs = std::filesystem;
using namespace vessamire;

double processCPUSeconds() {
  timespec spent{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
  return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

// A home with agents running in its projects for as long as it lives.
struct AgentsRunning {
  fs::path root;
  std::vector<pid_t> agents;

  AgentsRunning() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/watch-processes-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    fs::create_directories(root / "bin");
    for (const char* name : {"codex", "claude"}) fs::copy_file("/bin/sh", root / "bin" / name);
    for (int project = 0; project < 3; ++project) fs::create_directories(root / ("work/proj" + std::to_string(project)));
    start("codex", 0, root / "home/.codex/sessions/rollout-2026-12-15T06-00-00-019b0c1d-0000.jsonl");
    start("codex", 1, root / "home/.codex/sessions/rollout-2026-12-15T06-00-00-019b0c1d-0001.jsonl");
    start("claude", 2, root / "home/.claude/projects/-proj2/held.jsonl");
  }

  ~AgentsRunning() {
    for (const pid_t agent : agents) {
      (void)kill(-agent, SIGKILL);
      (void)waitpid(agent, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // An agent's program working in project `project`, holding `held` open.
  void start(const char* name, int project, const fs::path& held) {
    fs::create_directories(held.parent_path());
    const std::string program = (root / "bin" / name).string();
    const std::string folder = (root / ("work/proj" + std::to_string(project))).string();
    const pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
      (void)setpgid(0, 0);
      if (chdir(folder.c_str()) != 0) _exit(127);
      execl(program.c_str(), name, "-c", R"(exec 3>>"$1"; while :; do sleep 3600; done)", name, held.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    agents.push_back(child);
  }

  std::vector<AgentSession> sessions(std::size_t count, Time now) const {
    std::vector<AgentSession> shown;
    for (std::size_t i = 0; i < count; ++i) {
      AgentSession session;
      const int project = static_cast<int>(i % 3);
      session.kind = project == 2 ? AgentKind::claudeCode : AgentKind::codex;
      session.id = (project == 2 ? "claude-code:" : "codex:") + std::string("019b0c1d-") + std::to_string(1000 + i);
      session.workingDirectory = (root / ("work/proj" + std::to_string(project))).string();
      session.status = SessionStatus::idle;
      session.startedAt = now - 600;
      session.lastActivityAt = now - 300;
      shown.push_back(std::move(session));
    }
    return shown;
  }
};

// The machine's probes, counting what they read.
struct Counted {
  watch::SessionProcesses::Probes probes;
  int tables = 0;
  int held = 0;

  explicit Counted(const AgentsRunning& home) {
    probes = watch::SessionProcesses::Probes::machine(Environment{}, (home.root / "home").string(),
                                                      (home.root / "data").string());
    probes.keep = nullptr;
    probes.recall = nullptr;
    auto processes = probes.processes;
    probes.processes = [this, processes] {
      ++tables;
      return processes();
    };
    auto files = probes.held;
    probes.held = [this, files](int32_t pid) {
      ++held;
      return files(pid);
    };
  }
};

void IdleMinute(benchmark::State& state) {
  const AgentsRunning home;
  const auto count = static_cast<std::size_t>(state.range(0));
  double spent = 0;
  int tables = 0;
  int held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Counted counted(home);
    watch::SessionProcesses processes(counted.probes);
    const Time start = platform::wallClockNow();
    const auto shown = home.sessions(count, start);
    // The first step shows them; what is measured is the minute after it.
    (void)processes.check({}, {}, start);
    (void)processes.match(shown, start);
    counted.tables = counted.held = 0;
    state.ResumeTiming();
    const double before = processCPUSeconds();
    for (int second = 1; second <= 60; ++second) {
      const Time now = start + second;
      (void)processes.check({}, {}, now);
      (void)processes.read({}, false, now);
      (void)processes.match(shown, now);
    }
    spent = processCPUSeconds() - before;
    tables = counted.tables;
    held = counted.held;
  }
  state.counters["cpu_s"] = spent;
  state.counters["tables"] = tables;
  state.counters["held_reads"] = held;
}

void Match(benchmark::State& state) {
  const AgentsRunning home;
  const auto count = static_cast<std::size_t>(state.range(0));
  Counted counted(home);
  watch::SessionProcesses processes(counted.probes);
  Time now = platform::wallClockNow();
  auto shown = home.sessions(count, now);
  (void)processes.check({}, {}, now);
  double spent = 0;
  for (auto _ : state) {
    // Another order of the same sessions is no change: a new one is.
    shown.back().id += "x";
    now += 1;
    const double before = processCPUSeconds();
    (void)processes.match(shown, now);
    spent += processCPUSeconds() - before;
  }
  state.counters["cpu_s"] = spent / static_cast<double>(state.iterations());
  state.counters["held_reads_per_match"] =
      static_cast<double>(counted.held) / static_cast<double>(state.iterations());
}

BENCHMARK(IdleMinute)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Match)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace watchProcessesBenchmark
}  // namespace
