// One observed event of one session: the currency every listener produces
// and every consumer reads. Identifiers: a session id is the agent's prefix
// and the agent's own id; a listener's activity id is the session id, ":"
// and a suffix; a milestone's id is its tool use's id, "#" and the
// milestone's raw value; ids drawn from hook reports begin "hook:".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"
#include "Sessions/AgentQuestion.h"
#include "Sessions/SubAgent.h"

namespace vessamire {

namespace events {
struct SessionStarted {
  AgentKind agent = AgentKind::claudeCode;
  std::optional<std::string> workingDirectory;
  std::optional<std::string> title;
  bool operator==(const SessionStarted&) const = default;
};
struct SessionEnded { bool operator==(const SessionEnded&) const = default; };
struct PromptSubmitted {
  std::string summary;
  bool operator==(const PromptSubmitted&) const = default;
};
struct ToolUsed {
  std::string name;
  std::string summary;
  bool operator==(const ToolUsed&) const = default;
};
struct WaitingForUser {
  std::optional<std::string> reason;
  std::optional<AgentQuestion> question;
  bool operator==(const WaitingForUser&) const = default;
};
struct TurnCompleted { bool operator==(const TurnCompleted&) const = default; };
struct QuestionAnswered { bool operator==(const QuestionAnswered&) const = default; };
struct CodePushed { bool operator==(const CodePushed&) const = default; };
struct PullRequestOpened { bool operator==(const PullRequestOpened&) const = default; };
struct ResearchPerformed { bool operator==(const ResearchPerformed&) const = default; };
struct SubAgentUpdated {
  SubAgentUpdate update;
  bool operator==(const SubAgentUpdated&) const = default;
};
}  // namespace events

// The eleven cases in declaration order (the variant index is that order).
using AgentEvent = std::variant<events::SessionStarted, events::SessionEnded, events::PromptSubmitted,
                                events::ToolUsed, events::WaitingForUser, events::TurnCompleted,
                                events::QuestionAnswered, events::CodePushed, events::PullRequestOpened,
                                events::ResearchPerformed, events::SubAgentUpdated>;

// The case name of an event ("sessionStarted", ...).
std::string_view eventName(const AgentEvent& event);
AgentEvent eventFor(Milestone milestone);
// A question's answer, an interruption or the turn's end, or the session's
// end: what ends any wait the session was in before it.
bool isWaitEnd(const AgentEvent& event);

struct AgentActivity {
  using Event = AgentEvent;

  std::string id;
  std::string sessionID;
  Time timestamp = 0;
  Event event;

  // The milestone whose event this activity carries, if any.
  std::optional<Milestone> milestone() const;

  // White space collapsed to single spaces; a text longer than `limit`
  // characters becomes `limit - 1` characters and "…"; `limit` <= 0 cuts nothing.
  static std::string shortSummary(std::string_view text, long limit);

  bool operator==(const AgentActivity&) const = default;
};

// The agent of an activity or session id, from its prefix.
std::optional<AgentKind> agentOfID(std::string_view id);
// The session part of an activity id: the prefix and the characters up to
// the next ":"; none without a prefix, with an empty identifier, or with no
// further ":".
std::optional<std::string> sessionOfActivityID(std::string_view id);

template <>
struct JsonCoding<AgentEvent> {
  static Json encode(const AgentEvent& value);
  static AgentEvent decode(const Json& value);
};
template <>
struct JsonCoding<AgentActivity> {
  static Json encode(const AgentActivity& value);
  static AgentActivity decode(const Json& value);
};

}  // namespace vessamire
