// The shared vocabulary of sessions: which agents are watched, the states a
// session can be in, milestones and the kinds of work. Raw values are the
// case names, which are also their JSON form.
#pragma once

#include <string_view>

#include "Foundation/Enum.h"

namespace vessamire {

enum class AgentKind { claudeCode, codex, openCode, cursor, grokBot, warp, pi };
template <>
struct EnumNames<AgentKind> {
  static constexpr std::array<std::string_view, 7> names = {"claudeCode", "codex", "openCode", "cursor",
                                                            "grokBot",    "warp",  "pi"};
};

namespace agentKind {
std::string_view displayName(AgentKind kind);
// Grok Bot and Warp: the status is inferred, not reported.
bool hasInferredStatus(AgentKind kind);
// "claude-code:", "codex:", ... put before the agent's own session id.
std::string_view sessionIDPrefix(AgentKind kind);
}  // namespace agentKind

enum class SessionStatus { working, waitingForUser, idle, ended };
template <>
struct EnumNames<SessionStatus> {
  static constexpr std::array<std::string_view, 4> names = {"working", "waitingForUser", "idle", "ended"};
};

enum class Milestone { codePushed, pullRequestOpened, researchPerformed };
template <>
struct EnumNames<Milestone> {
  static constexpr std::array<std::string_view, 3> names = {"codePushed", "pullRequestOpened",
                                                            "researchPerformed"};
};

enum class ActivityKind { shellCommand, research, edit, push, pullRequest };
template <>
struct EnumNames<ActivityKind> {
  static constexpr std::array<std::string_view, 5> names = {"shellCommand", "research", "edit", "push",
                                                            "pullRequest"};
};

namespace activityKind {
// True for push and pullRequest only (a research run is a Milestone but
// research is not a milestone kind).
bool isMilestone(ActivityKind kind);
}  // namespace activityKind

}  // namespace vessamire
