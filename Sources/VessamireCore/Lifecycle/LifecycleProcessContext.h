// The hook's walk up its parent processes (AncestorWalk.h): the calling process's parent,
// its parent and so on, nearest first, as RunningProcess values (no working
// directory, terminal context or focus link; `readsTerminal` false). The
// walk stops at pid 1, after 64 processes, at a cycle, at a process that
// cannot be read, and before the first process of another user. Never
// fails: it returns what it has. `agent` finds the agent that ran the hook
// in such a walk.
#pragma once

#include <cstdint>
#include <vector>

#include "Jump/RunningProcess.h"
#include "Sessions/AgentKind.h"

namespace vessamire::LifecycleProcessContext {

struct Limits {
  size_t maximumProcesses = 64;
  static const Limits standard;
};

// The ancestry of the calling process.
std::vector<RunningProcess> ancestry();

// The walk from `pid` upwards (`pid` itself first), keeping processes whose
// effective user is `userID`.
std::vector<RunningProcess> ancestry(int32_t pid, uint32_t userID, const Limits& limits = Limits::standard);

// The nearest process of `ancestry` that is an agent of any kind, when it
// is one of `kind`'s; none otherwise (a nearer agent of another kind hides
// those above it). Points into `ancestry`.
const RunningProcess* agent(const std::vector<RunningProcess>& ancestry, AgentKind kind);

}  // namespace vessamire::LifecycleProcessContext
