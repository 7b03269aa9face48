// One pane of a terminal multiplexer that can host an agent, as a driver
// listed it, with the enumerations that describe it. A pane is a plain
// value: the drivers never change one that is handed to them, and two panes
// are equal when every field is. Fields after `paneID` are absent unless
// the listing driver knew them (see each driver for which it fills).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Enum.h"

namespace vessamire {

// Raw values "herdr" and "tmux", also the multiplexer's program name.
enum class MultiplexerKind { herdr, tmux };

template <>
struct EnumNames<MultiplexerKind> {
  static constexpr std::array<std::string_view, 2> names{"herdr", "tmux"};
};

inline std::string_view executableName(MultiplexerKind kind) { return rawValue(kind); }

// What the multiplexer reports of the agent in a pane. Raw values are the
// case names; any other text builds no state (enumFromRaw is exact).
enum class HostedAgentState { idle, working, blocked, unknown };

template <>
struct EnumNames<HostedAgentState> {
  static constexpr std::array<std::string_view, 4> names{"idle", "working", "blocked", "unknown"};
};

struct HostedPane {
  // The `id` of the driver that listed the pane.
  std::string host;
  MultiplexerKind kind = MultiplexerKind::tmux;
  // The multiplexer's own identifier, the one put on command lines (tmux
  // identifiers begin with "%").
  std::string paneID;
  // tmux: the same as `paneID`; Herdr: the pane's terminal id.
  std::optional<std::string> stableID;
  // tmux: the pane's process; Herdr: the pane's shell.
  std::optional<int32_t> rootPID;
  // Herdr: the pane's foreground processes.
  std::optional<std::vector<int32_t>> foregroundPIDs;
  // tmux: the pane's current command name.
  std::optional<std::string> foregroundCommand;
  std::optional<std::string> workingDirectory;
  // Herdr: the agent, its status, its session id and session file.
  std::optional<std::string> agentLabel;
  std::optional<HostedAgentState> state;
  std::optional<std::string> reportedSessionID;
  std::optional<std::string> reportedSessionPath;

  bool operator==(const HostedPane&) const = default;
};

}  // namespace vessamire
