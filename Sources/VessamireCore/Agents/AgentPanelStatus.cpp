/*
 * Turns integers into panel statuses and statuses into display text; a raw value is used as an
 * index into allCases, so that array must keep the enum's order.
 */
#include "Agents/AgentPanelStatus.h"

namespace vessamire::agentPanelStatus {

std::optional<AgentPanelStatus> fromRawValue(long raw) {
  if (raw < 0 || raw >= static_cast<long>(allCases.size())) return std::nullopt;
  return allCases[static_cast<size_t>(raw)];
}

std::string_view label(AgentPanelStatus status) {
  switch (status) {
    case AgentPanelStatus::waiting: return "Needs you";
    case AgentPanelStatus::working: return "Working";
    case AgentPanelStatus::idle: return "Idle";
    case AgentPanelStatus::ended: return "Ended";
  }
  return "";
}

}  // namespace vessamire::agentPanelStatus
