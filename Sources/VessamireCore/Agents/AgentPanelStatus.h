// The display status the agent panel, the room's companions and the agents
// table share. Raw values are integers in urgency order (waiting first).
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vessamire {

enum class AgentPanelStatus { waiting = 0, working = 1, idle = 2, ended = 3 };

namespace agentPanelStatus {
inline constexpr std::array<AgentPanelStatus, 4> allCases = {AgentPanelStatus::waiting, AgentPanelStatus::working,
                                                             AgentPanelStatus::idle, AgentPanelStatus::ended};
constexpr int rawValue(AgentPanelStatus status) { return static_cast<int>(status); }
// 0 to 3; none for any other number.
std::optional<AgentPanelStatus> fromRawValue(long raw);
// "Needs you", "Working", "Idle", "Ended".
std::string_view label(AgentPanelStatus status);
}  // namespace agentPanelStatus

}  // namespace vessamire
