/*
 * Maps agent and activity enumerators to fixed answers through switches without state. Each switch
 * lists its enumerators and has no default, so compilers that check enum coverage can point out an
 * enumerator added later but not handled here.
 */
#include "Sessions/AgentKind.h"

namespace vessamire {

namespace agentKind {

std::string_view displayName(AgentKind kind) {
  switch (kind) {
    case AgentKind::claudeCode: return "Claude Code";
    case AgentKind::codex: return "Codex";
    case AgentKind::openCode: return "OpenCode";
    case AgentKind::cursor: return "Cursor";
    case AgentKind::grokBot: return "Grok Bot";
    case AgentKind::warp: return "Warp";
    case AgentKind::pi: return "Pi";
  }
  // Reached only when the value matches no enumerator, for example one cast from an integer; the
  // caller then gets an empty view. The views returned above refer to string literals, so they
  // stay valid for the whole run.
  return "";
}

bool hasInferredStatus(AgentKind kind) {
  switch (kind) {
    case AgentKind::grokBot:
    case AgentKind::warp: return true;
    case AgentKind::claudeCode:
    case AgentKind::codex:
    case AgentKind::openCode:
    case AgentKind::cursor:
    case AgentKind::pi: return false;
  }
  return false;
}

std::string_view sessionIDPrefix(AgentKind kind) {
  switch (kind) {
    case AgentKind::claudeCode: return "claude-code:";
    case AgentKind::codex: return "codex:";
    case AgentKind::openCode: return "opencode:";
    case AgentKind::cursor: return "cursor:";
    case AgentKind::grokBot: return "grok-bot:";
    case AgentKind::warp: return "warp:";
    case AgentKind::pi: return "pi:";
  }
  return "";
}

}  // namespace agentKind

namespace activityKind {
bool isMilestone(ActivityKind kind) {
  switch (kind) {
    case ActivityKind::push:
    case ActivityKind::pullRequest: return true;
    case ActivityKind::shellCommand:
    case ActivityKind::research:
    case ActivityKind::edit: return false;
  }
  return false;
}
}  // namespace activityKind

}  // namespace vessamire
