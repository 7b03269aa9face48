// Which tmux and Herdr processes run, read from a process snapshot: the
// multiplexer's processes oldest first, the distinct tmux servers as the
// socket arguments to put in front of every tmux command ("-L" and a name,
// "-S" and a path, or none for the default server), and where the
// multiplexer's program usually lies. Pure and total.
//
//   for (const auto& socket : MultiplexerDiscovery::tmuxSockets(table))
//     drivers.push_back(TmuxMultiplexer(tmuxPath, socket, runner));
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Jump/RunningProcess.h"
#include "Terminal/HostedPane.h"

namespace vessamire::MultiplexerDiscovery {

// The processes whose name, lower-cased, is the kind's program name; by
// start time (unknown times last), then by pid.
[[nodiscard]] std::vector<RunningProcess> processes(MultiplexerKind kind, const ProcessTable& table);

// ~/.local/bin, /opt/homebrew/bin, /usr/local/bin, ~/.cargo/bin, /usr/bin,
// each followed by "/" and the program name, in the order to try them.
// `home` is used unchanged.
[[nodiscard]] std::array<std::string, 5> usualPaths(MultiplexerKind kind, const std::string& home);

// One socket-argument list per distinct tmux server seen, in the order of
// `processes`; the default server (the empty list) at most once.
[[nodiscard]] std::vector<std::vector<std::string>> tmuxSockets(const ProcessTable& table);

// The first "-L" or "-S" option (value attached or in the next argument)
// before the tmux command, stepping over the options that take a value
// ("-c", "-f", "-T"); empty when there is none.
[[nodiscard]] std::vector<std::string> socketArguments(const std::vector<std::string>& tmuxCommandLine);

}  // namespace vessamire::MultiplexerDiscovery
