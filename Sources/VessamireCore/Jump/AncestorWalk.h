// The walk up a process's parents that the programs started by agents make
// to learn who started them: the parent, its parent and so on, nearest
// first. It stops at pid 1 or lower (the system's own processes are never
// listed), at a pid seen before (a cycle, or one of the `seen` pids the
// caller starts with), after `Limits::maximumProcesses` processes, and at a
// process the reader cannot read (the list so far is the answer). Never
// fails.
//
//   auto parents = AncestorWalk::walk(platform::parentProcessID(), {platform::currentProcessID()},
//                                     [](int32_t pid) { return AncestorWalk::read(pid, {.workingDirectory = true}); });
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Jump/RunningProcess.h"

namespace vessamire::AncestorWalk {

struct Limits {
  size_t maximumProcesses = 64;
  static const Limits standard;
};

using Reader = std::function<std::optional<RunningProcess>(int32_t pid)>;

// From `first` upwards (`first` itself first); nothing when `first` < 2.
[[nodiscard]] std::vector<RunningProcess> walk(int32_t first, std::set<int32_t> seen, const Reader& read,
                                               const Limits& limits = Limits::standard);

// What `read` fills in besides pid, parent, name, arguments and start.
struct Details {
  // Only processes whose effective user is this one are read; others are
  // unreadable.
  std::optional<uint32_t> userID;
  bool terminal = false;
  bool workingDirectory = false;
  // Kernel threads are unreadable when false.
  bool kernelThreads = true;
};

// One process from the system: name the last component of its executable's
// path, else the kernel's short name; the argument vector (empty when
// unreadable); the start time. `readsTerminal` false, no focus link or
// terminal context. None when the process cannot be read.
[[nodiscard]] std::optional<RunningProcess> read(int32_t pid, const Details& details);

// The start time of `pid` on the scale `read` gives it (equal to its
// `startedAt` for the same process), while the process runs; none when
// there is no such process or it has ended (a zombie included).
[[nodiscard]] std::optional<Time> runningStartTime(int32_t pid);

// The last path components of the processes' working directories, nearest
// first, then that of `ownDirectory`; empty names and "/" dropped, each
// name once, in order of first appearance.
[[nodiscard]] std::vector<std::string> directoryNames(const std::vector<RunningProcess>& processes,
                                                      const std::optional<std::string>& ownDirectory);

}  // namespace vessamire::AncestorWalk
