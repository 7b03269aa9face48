// Where the registration of lumbra-mcp with one agent stands, as the app
// shows it. The connector's operations only ever end in `connectedElsewhere`,
// `failed`, `notInstalled`, `notConnected` or `connected`; the three busy
// states are for the caller to show while an operation runs.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace vessamire {

namespace agentConnectionState {

// "lumbra" is registered with another program (its path as the agent
// reported it), or with a command that could not be read (none).
struct ConnectedElsewhere {
  std::optional<std::string> path;
  bool operator==(const ConnectedElsewhere&) const = default;
};
// The operation failed; one sentence for the user.
struct Failed {
  std::string reason;
  bool operator==(const Failed&) const = default;
};
struct Checking {
  bool operator==(const Checking&) const = default;
};
// The agent's program was not found.
struct NotInstalled {
  bool operator==(const NotInstalled&) const = default;
};
// The agent answered that no server "lumbra" exists.
struct NotConnected {
  bool operator==(const NotConnected&) const = default;
};
struct Connecting {
  bool operator==(const Connecting&) const = default;
};
struct Disconnecting {
  bool operator==(const Disconnecting&) const = default;
};
// "lumbra" is registered with exactly our program path.
struct Connected {
  bool operator==(const Connected&) const = default;
};

}  // namespace agentConnectionState

using AgentConnectionState =
    std::variant<agentConnectionState::ConnectedElsewhere, agentConnectionState::Failed, agentConnectionState::Checking,
                 agentConnectionState::NotInstalled, agentConnectionState::NotConnected,
                 agentConnectionState::Connecting, agentConnectionState::Disconnecting,
                 agentConnectionState::Connected>;

// True for checking, connecting and disconnecting.
inline bool isBusy(const AgentConnectionState& state) {
  return std::holds_alternative<agentConnectionState::Checking>(state) ||
         std::holds_alternative<agentConnectionState::Connecting>(state) ||
         std::holds_alternative<agentConnectionState::Disconnecting>(state);
}

}  // namespace vessamire
