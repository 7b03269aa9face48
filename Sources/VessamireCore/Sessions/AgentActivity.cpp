#include "Sessions/AgentActivity.h"

#include <array>

#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"

namespace vessamire {

namespace {

constexpr std::array<std::string_view, 11> eventNames = {
    "sessionStarted", "sessionEnded",     "promptSubmitted",   "toolUsed",
    "waitingForUser", "turnCompleted",    "questionAnswered",  "codePushed",
    "pullRequestOpened", "researchPerformed", "subAgentUpdated"};

static_assert(std::variant_size_v<AgentEvent> == eventNames.size());

template <class... Ts>
struct Overloaded : Ts... { using Ts::operator()...; };

}  // namespace

std::string_view eventName(const AgentEvent& event) { return eventNames[event.index()]; }

AgentEvent eventFor(Milestone milestone) {
  switch (milestone) {
    case Milestone::codePushed: return events::CodePushed{};
    case Milestone::pullRequestOpened: return events::PullRequestOpened{};
    case Milestone::researchPerformed: return events::ResearchPerformed{};
  }
  return events::CodePushed{};
}

std::optional<Milestone> AgentActivity::milestone() const {
  if (std::holds_alternative<events::CodePushed>(event)) return Milestone::codePushed;
  if (std::holds_alternative<events::PullRequestOpened>(event)) return Milestone::pullRequestOpened;
  if (std::holds_alternative<events::ResearchPerformed>(event)) return Milestone::researchPerformed;
  return std::nullopt;
}

std::string AgentActivity::shortSummary(std::string_view text, long limit) {
  const std::string repaired = text::repairUTF8(text);
  std::string joined;
  joined.reserve(repaired.size());
  bool pendingSpace = false;
  text::forEachCharacter(repaired, [&](std::string_view c) {
    if (text::isWhiteSpaceCharacter(c)) {
      pendingSpace = !joined.empty();
    } else {
      if (pendingSpace) joined += ' ';
      pendingSpace = false;
      joined += c;
    }
    return true;
  });
  return text::truncated(joined, limit);
}

std::optional<AgentKind> agentOfID(std::string_view id) {
  for (AgentKind kind : allCases<AgentKind>()) {
    if (id.starts_with(agentKind::sessionIDPrefix(kind))) return kind;
  }
  return std::nullopt;
}

std::optional<std::string> sessionOfActivityID(std::string_view id) {
  const auto kind = agentOfID(id);
  if (!kind) return std::nullopt;
  const size_t prefixLength = agentKind::sessionIDPrefix(*kind).size();
  const size_t colon = id.find(':', prefixLength);
  if (colon == std::string_view::npos || colon == prefixLength) return std::nullopt;
  return std::string(id.substr(0, colon));
}

Json JsonCoding<AgentEvent>::encode(const AgentEvent& value) {
  Json payload = Json::object();
  std::visit(Overloaded{
                 [&](const events::SessionStarted& e) {
                   json::put(payload, "agent", e.agent);
                   json::put(payload, "workingDirectory", e.workingDirectory);
                   json::put(payload, "title", e.title);
                 },
                 [&](const events::PromptSubmitted& e) { json::put(payload, "summary", e.summary); },
                 [&](const events::ToolUsed& e) {
                   json::put(payload, "name", e.name);
                   json::put(payload, "summary", e.summary);
                 },
                 [&](const events::WaitingForUser& e) {
                   json::put(payload, "reason", e.reason);
                   json::put(payload, "question", e.question);
                 },
                 [&](const events::SubAgentUpdated& e) { json::put(payload, "_0", e.update); },
                 [](const auto&) {},
             },
             value);
  Json object = Json::object();
  object[std::string(eventName(value))] = std::move(payload);
  return object;
}

AgentEvent JsonCoding<AgentEvent>::decode(const Json& value) {
  const auto [index, payload] = json::singleCase(value, eventNames);
  const Json& p = json::requireObject(*payload);
  switch (index) {
    case 0: return events::SessionStarted{json::required<AgentKind>(p, "agent"),
                                          json::optional<std::string>(p, "workingDirectory"),
                                          json::optional<std::string>(p, "title")};
    case 1: return events::SessionEnded{};
    case 2: return events::PromptSubmitted{json::required<std::string>(p, "summary")};
    case 3: return events::ToolUsed{json::required<std::string>(p, "name"), json::required<std::string>(p, "summary")};
    case 4: return events::WaitingForUser{json::optional<std::string>(p, "reason"),
                                          json::optional<AgentQuestion>(p, "question")};
    case 5: return events::TurnCompleted{};
    case 6: return events::QuestionAnswered{};
    case 7: return events::CodePushed{};
    case 8: return events::PullRequestOpened{};
    case 9: return events::ResearchPerformed{};
    default: return events::SubAgentUpdated{json::required<SubAgentUpdate>(p, "_0")};
  }
}

Json JsonCoding<AgentActivity>::encode(const AgentActivity& value) {
  Json object = Json::object();
  json::put(object, "id", value.id);
  json::put(object, "sessionID", value.sessionID);
  json::put(object, "timestamp", value.timestamp);
  json::put(object, "event", value.event);
  return object;
}

AgentActivity JsonCoding<AgentActivity>::decode(const Json& value) {
  return AgentActivity{json::required<std::string>(value, "id"), json::required<std::string>(value, "sessionID"),
                       json::required<double>(value, "timestamp"), json::required<AgentEvent>(value, "event")};
}

}  // namespace vessamire
