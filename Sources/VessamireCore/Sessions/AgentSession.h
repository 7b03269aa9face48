// One agent session as presented. Only the session registry builds and
// changes sessions; everyone else reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"
#include "Sessions/AgentQuestion.h"
#include "Sessions/SubAgent.h"

namespace vessamire {

struct AgentSession {
  std::string id;
  AgentKind kind = AgentKind::claudeCode;
  std::optional<std::string> workingDirectory;
  std::optional<std::string> title;
  SessionStatus status = SessionStatus::working;
  Time startedAt = 0;
  Time lastActivityAt = 0;
  std::optional<std::string> lastActivitySummary;
  std::vector<SubAgent> subAgents;
  std::optional<ActivityKind> lastActivityKind;
  std::optional<AgentQuestion> question;

  // The last component of the working directory; none when it is absent,
  // empty or "/". A trailing "/" does not count as a component.
  std::optional<std::string> projectName() const;
  // The title when present (even empty), else the project name, else the
  // agent's display name.
  std::string displayTitle() const;

  bool operator==(const AgentSession&) const = default;
};

template <>
struct JsonCoding<AgentSession> {
  static Json encode(const AgentSession& value);
  static AgentSession decode(const Json& value);
};

}  // namespace vessamire
