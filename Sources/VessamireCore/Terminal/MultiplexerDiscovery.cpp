/*
 * Picks a multiplexer's processes out of a snapshot, puts them in a fixed order, and derives from
 * the tmux ones the arguments that reach each server. `tmuxSockets` relies on both other steps:
 * `processes` sets the order of its result and `socketArguments` reads each command line.
 */
#include "Terminal/MultiplexerDiscovery.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Text.h"

namespace vessamire::MultiplexerDiscovery {

std::vector<RunningProcess> processes(MultiplexerKind kind, const ProcessTable& table) {
  // Indices are sorted instead of the processes themselves, which keeps each one's place in the
  // table at hand for the last tie-break.
  std::vector<size_t> found;
  for (size_t index = 0; index < table.processes.size(); ++index) {
    if (text::lowercased(table.processes[index].name) == executableName(kind)) found.push_back(index);
  }
  // A start time that is unknown, or not a number, sorts after every known
  // one; NaN must not reach the comparison, which it would make
  // inconsistent. The table's order breaks the remaining ties (a stable sort).
  const auto known = [](const RunningProcess& process) {
    return process.startedAt && !std::isnan(*process.startedAt);
  };
  std::sort(found.begin(), found.end(), [&](size_t left, size_t right) {
    const RunningProcess& a = table.processes[left];
    const RunningProcess& b = table.processes[right];
    const bool aKnown = known(a), bKnown = known(b);
    // Exactly one start time is known here, and its process goes first; past this line both are
    // known or both are not.
    if (aKnown != bKnown) return aKnown;
    if (aKnown && *a.startedAt != *b.startedAt) return *a.startedAt < *b.startedAt;
    if (a.pid != b.pid) return a.pid < b.pid;
    return left < right;
  });
  std::vector<RunningProcess> result;
  result.reserve(found.size());
  for (const size_t index : found) result.push_back(table.processes[index]);
  return result;
}

std::array<std::string, 5> usualPaths(MultiplexerKind kind, const std::string& home) {
  const std::string program = std::string("/").append(executableName(kind));
  return {home + "/.local/bin" + program, "/opt/homebrew/bin" + program, "/usr/local/bin" + program,
          home + "/.cargo/bin" + program, "/usr/bin" + program};
}

std::vector<std::string> socketArguments(const std::vector<std::string>& line) {
  if (line.size() < 2) return {};
  for (size_t at = 1; at < line.size();) {
    const std::string& element = line[at];
    // The first word that is no option is the tmux command, and a later "-S" or "-L" would belong
    // to that command, not to the server choice.
    if (!element.starts_with('-') || element == "--") return {};
    if (element.starts_with("-L") || element.starts_with("-S")) {
      std::string option = element.substr(0, 2);
      if (element.size() > 2) return {std::move(option), element.substr(2)};
      if (at + 1 >= line.size()) return {};
      return {std::move(option), line[at + 1]};
    }
    // Stepping by 2 keeps an option's value from being taken for the command: "tmux -f my.conf -L
    // work attach" goes from index 1 to 3 and returns "-L", "work". An attached value, as in
    // "-fmy.conf", is one element and steps by 1.
    at += (element == "-c" || element == "-f" || element == "-T") ? 2 : 1;
  }
  return {};
}

std::vector<std::vector<std::string>> tmuxSockets(const ProcessTable& table) {
  std::vector<std::vector<std::string>> sockets;
  for (const auto& process : processes(MultiplexerKind::tmux, table)) {
    auto socket = socketArguments(process.arguments);
    if (std::find(sockets.begin(), sockets.end(), socket) == sockets.end()) sockets.push_back(std::move(socket));
  }
  return sockets;
}

}  // namespace vessamire::MultiplexerDiscovery
