// The process table of this machine as lumbra-watch sees it: the current
// user's processes read from /proc (not the kernel's threads), in pid
// order, each built the way the library builds processes (name from the
// executable's path, arguments, working directory, start time, terminal;
// `readsTerminal` false).
//
// Linux has no list of windowed applications, so the processes that hold
// terminals for others stand in for them: a process without a terminal of
// its own whose child has one (a terminal emulator, an editor's terminal
// host, `script`), unless it is a multiplexer server, a shell-like starter
// or sshd, whose sessions are better named by what they are ("No window
// (sshd)"). Processes that vanish while the table is read are left out.
//
//   ProcessTable table = MachineProcesses::read();
//   auto resolution = JumpResolver::resolve(session, table);
//   const ProcessTable agents = MachineProcesses::agents();  // whose run is which
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Jump/RunningProcess.h"

namespace vessamire::watch::MachineProcesses {

// The current user's processes, with `windowApplications` of them as the
// table's application pids.
[[nodiscard]] ProcessTable read();

// The current user's processes that are agents (JumpResolver::isAgent, of
// any kind), each as `read` gives it, in pid order; no application pids.
// A process that is no agent is known by its program and its command line
// alone, before the rest of its record is read: where the watch asks which
// agent is a session's run, the others are most of the table and tell
// nothing.
[[nodiscard]] ProcessTable agents();

// The pids that stand for windowed applications among `processes` (see
// above). Pure and total.
[[nodiscard]] std::set<int32_t> windowApplications(const std::vector<RunningProcess>& processes);

}  // namespace vessamire::watch::MachineProcesses
