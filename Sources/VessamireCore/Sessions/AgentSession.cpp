/*
 * Derives the names under which a session is shown and converts sessions to and from JSON.
 * `displayTitle` falls back to `projectName`, which works on the directory text alone and does not
 * touch the file system.
 */
#include "Sessions/AgentSession.h"

#include "Foundation/JsonCoding.h"

namespace vessamire {

std::optional<std::string> AgentSession::projectName() const {
  if (!workingDirectory || workingDirectory->empty()) return std::nullopt;
  std::string_view path = *workingDirectory;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Trailing slashes are gone by now, except that a path made only of slashes keeps one.
  // "/home/me/site//" has become "/home/me/site" and gives "site"; "site" has no slash and is used
  // whole; "/" leaves an empty component and so gives none.
  const size_t slash = path.find_last_of('/');
  const std::string_view component = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (component.empty() || component == "/") return std::nullopt;
  return std::string(component);
}

std::string AgentSession::displayTitle() const {
  if (title) return *title;
  if (auto project = projectName()) return *project;
  return std::string(agentKind::displayName(kind));
}

Json JsonCoding<AgentSession>::encode(const AgentSession& value) {
  Json object = Json::object();
  json::put(object, "id", value.id);
  json::put(object, "kind", value.kind);
  json::put(object, "workingDirectory", value.workingDirectory);
  json::put(object, "title", value.title);
  json::put(object, "status", value.status);
  json::put(object, "startedAt", value.startedAt);
  json::put(object, "lastActivityAt", value.lastActivityAt);
  json::put(object, "lastActivitySummary", value.lastActivitySummary);
  json::put(object, "subAgents", value.subAgents);
  json::put(object, "lastActivityKind", value.lastActivityKind);
  json::put(object, "question", value.question);
  return object;
}

AgentSession JsonCoding<AgentSession>::decode(const Json& value) {
  // Fields are filled by position, so this order must follow the declaration in `AgentSession`.
  // Neighbours of the same type, such as working directory and title or the two times, could be
  // swapped without a compile error.
  return AgentSession{json::required<std::string>(value, "id"),
                      json::required<AgentKind>(value, "kind"),
                      json::optional<std::string>(value, "workingDirectory"),
                      json::optional<std::string>(value, "title"),
                      json::required<SessionStatus>(value, "status"),
                      json::required<double>(value, "startedAt"),
                      json::required<double>(value, "lastActivityAt"),
                      json::optional<std::string>(value, "lastActivitySummary"),
                      json::required<std::vector<SubAgent>>(value, "subAgents"),
                      json::optional<ActivityKind>(value, "lastActivityKind"),
                      json::optional<AgentQuestion>(value, "question")};
}

}  // namespace vessamire
