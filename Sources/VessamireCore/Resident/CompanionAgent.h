// An agent session as the room sees it: who it is, its panel status, the
// project it shares with its mates, its latest activity (for the glyph over
// it) and its working sub-agents (for the wisps around it). A plain value,
// equal field by field; `RoomCompanions::agent` makes one from a panel row.
//
//   CompanionAgent agent{.id = "codex:1", .kind = AgentKind::codex,
//                        .status = AgentPanelStatus::working, .project = "vessamire"};
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Agents/AgentPanelStatus.h"
#include "Scene/RoomGlyph.h"
#include "Sessions/AgentKind.h"

namespace vessamire {

struct CompanionAgent {
  std::string id;  // the session id; placements are matched by it
  AgentKind kind = AgentKind::claudeCode;
  AgentPanelStatus status = AgentPanelStatus::working;
  // Agents with equal projects are mates; an agent without one has none.
  std::optional<std::string> project;
  std::optional<RoomGlyphActivity> activity;
  std::vector<std::string> subAgents;  // ids of the working sub-agents

  friend bool operator==(const CompanionAgent&, const CompanionAgent&) = default;
};

}  // namespace vessamire
