// The machine's process table as lumbra-watch reads it, its agents alone,
// and which of its processes stand for windowed applications.
#include <gtest/gtest.h>

#include <algorithm>

#include "AgentPanes.h"
#include "Jump/JumpResolver.h"
#include "MachineProcesses.h"
#include "ProcessTables.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace machineProcessesTests {

using testing::AgentPanes;
using testing::eventually;
using vessamire::testing::runningProcess;

RunningProcess onTerminal(RunningProcess process, std::string tty) {
  process.tty = std::move(tty);
  return process;
}

struct Holder {
  std::string what;
  RunningProcess process;
  bool standsForApplication;
};

TEST(MachineProcesses, TerminalHoldersStandForApplicationsButNotServersShellsOrSshd) {
  const std::vector<Holder> holders = {
      {"a terminal emulator", runningProcess(10, 1, "gnome-terminal-server"), true},
      {"script", runningProcess(20, 1, "script"), true},
      {"a tmux server", runningProcess(30, 1, "tmux"), false},
      {"a Herdr server, in capitals", runningProcess(40, 1, "Herdr"), false},
      {"sshd", runningProcess(50, 1, "sshd"), false},
      {"nohup", runningProcess(60, 1, "nohup"), false},
      {"a process with a terminal of its own", onTerminal(runningProcess(70, 1, "bash"), "pts/7"), false},
      {"pid 1", runningProcess(1, 0, "systemd"), false},
  };
  std::vector<RunningProcess> processes;
  for (const Holder& holder : holders) {
    processes.push_back(holder.process);
    processes.push_back(onTerminal(runningProcess(holder.process.pid + 1, holder.process.pid, "claude"), "pts/1"));
  }
  processes.push_back(runningProcess(80, 1, "daemon"));  // no child holds a terminal
  processes.push_back(runningProcess(81, 80, "worker"));
  const auto applications = MachineProcesses::windowApplications(processes);
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.what);
    EXPECT_EQ(applications.contains(holder.process.pid), holder.standsForApplication);
  }
  EXPECT_EQ(applications, (std::set<int32_t>{10, 20}));
}

// The agents alone, each as the whole table reads it: a program named as
// an agent, a versioned install whose argv[0] names one, a runtime running
// an agent's package; a program that is none is left out.
TEST(MachineProcesses, ReadsTheAgentsAloneAsTheTableReadsThem) {
  const vessamire::testing::TemporaryDirectory directory;
  vessamire::testing::copyExecutable("/bin/sleep", directory / "bin/codex");
  vessamire::testing::copyExecutable("/bin/sleep", directory / "claude/versions/2.1.0");
  vessamire::testing::copyExecutable("/bin/bash", directory / "bin/node");
  vessamire::testing::copyExecutable("/bin/sleep", directory / "bin/plain");
  // It waits on its standard input, which the test holds open.
  const std::string package = directory.write("lib/node_modules/@openai/codex/bin/codex.js", "read line\n");
  const vessamire::testing::SpawnedProcess named(directory / "bin/codex", {directory / "bin/codex", "86400"});
  const vessamire::testing::SpawnedProcess versioned(directory / "claude/versions/2.1.0", {"claude", "86400"});
  const vessamire::testing::SpawnedProcess runtime(directory / "bin/node", {"node", package});
  const vessamire::testing::SpawnedProcess plain(directory / "bin/plain", {directory / "bin/plain", "86400"});
  ASSERT_TRUE(named.started() && versioned.started() && runtime.started() && plain.started());

  const ProcessTable agents = MachineProcesses::agents();
  const ProcessTable all = MachineProcesses::read();
  const auto find = [](const ProcessTable& table, int32_t pid) -> const RunningProcess* {
    const auto found = std::find_if(table.processes.begin(), table.processes.end(),
                                    [&](const RunningProcess& process) { return process.pid == pid; });
    return found == table.processes.end() ? nullptr : &*found;
  };
  for (const int32_t pid : {named.pid(), versioned.pid(), runtime.pid()}) {
    SCOPED_TRACE(pid);
    const RunningProcess* agent = find(agents, pid);
    const RunningProcess* listed = find(all, pid);
    ASSERT_NE(agent, nullptr);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(agent->name, listed->name);
    EXPECT_EQ(agent->arguments, listed->arguments);
    EXPECT_EQ(agent->parentPID, listed->parentPID);
    EXPECT_EQ(agent->workingDirectory, listed->workingDirectory);
    EXPECT_EQ(agent->startedAt, listed->startedAt);
    EXPECT_EQ(agent->tty, listed->tty);
  }
  EXPECT_EQ(find(agents, plain.pid()), nullptr);
  EXPECT_NE(find(all, plain.pid()), nullptr);
  EXPECT_TRUE(std::all_of(agents.processes.begin(), agents.processes.end(), JumpResolver::isAnyAgent));
  EXPECT_TRUE(std::is_sorted(agents.processes.begin(), agents.processes.end(),
                             [](const auto& a, const auto& b) { return a.pid < b.pid; }));
  EXPECT_TRUE(agents.guiApplicationPIDs.empty());
}

using MachineProcessesTmux = AgentPanes;

TEST_F(MachineProcessesTmux, ReadsTheAgentInItsPaneAndTheClientsTerminal) {
  const std::string alpha = folder("projects/alpha");
  ASSERT_FALSE(openPane(alpha, "exec " + (directory / "sleeping/claude") + " 86400").empty());
  const auto client = server.attachClient("main");
  ASSERT_TRUE(client) << "no client attached";
  const auto serverPID = server.serverPID();
  ASSERT_TRUE(serverPID);

  ProcessTable table;
  const RunningProcess* agent = nullptr;
  ASSERT_TRUE(eventually([&] {
    table = MachineProcesses::read();
    agent = nullptr;
    for (const RunningProcess& process : table.processes) {
      if (process.name == "claude" && process.workingDirectory == alpha) agent = &process;
    }
    return agent != nullptr;
  })) << "the agent was not read";
  EXPECT_EQ(agent->parentPID, *serverPID);
  EXPECT_EQ(agent->arguments, (std::vector<std::string>{directory / "sleeping/claude", "86400"}));
  ASSERT_TRUE(agent->tty);
  EXPECT_TRUE(agent->tty->starts_with("pts/")) << *agent->tty;
  EXPECT_TRUE(agent->startedAt);
  EXPECT_TRUE(std::is_sorted(table.processes.begin(), table.processes.end(),
                             [](const auto& a, const auto& b) { return a.pid < b.pid; }));

  // The client runs under `script`, which holds its terminal as a terminal
  // application would (a shell may stand between them); the tmux server
  // holds the panes' terminals but is none.
  int32_t script = 0;
  for (int32_t pid = *client, steps = 0; pid > 1 && steps < 3 && script == 0; ++steps) {
    const auto found = std::find_if(table.processes.begin(), table.processes.end(),
                                    [&](const RunningProcess& process) { return process.pid == pid; });
    if (found == table.processes.end()) break;
    if (found->name == "script") script = pid;
    pid = found->parentPID;
  }
  ASSERT_NE(script, 0) << "the client's script was not read";
  EXPECT_TRUE(table.guiApplicationPIDs.contains(script));
  EXPECT_FALSE(table.guiApplicationPIDs.contains(*serverPID));

  // The kernel's threads, which run no agent and hold no terminal, are not read.
  for (const int32_t thread : vessamire::testing::kernelThreadIDs()) {
    EXPECT_FALSE(std::any_of(table.processes.begin(), table.processes.end(),
                             [&](const RunningProcess& process) { return process.pid == thread; }))
        << thread;
  }
}

}  // namespace machineProcessesTests
}  // namespace
}  // namespace vessamire::watch
