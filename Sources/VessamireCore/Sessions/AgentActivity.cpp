#include "Sessions/AgentActivity.h"

#include <algorithm>
#include <limits>

#include <array>

#include "Foundation/JsonCoding.h"
#include "Foundation/Overloaded.h"
#include "Foundation/Text.h"

namespace vessamire {

namespace {

constexpr std::array<std::string_view, 11> eventNames = {
    "sessionStarted", "sessionEnded",     "promptSubmitted",   "toolUsed",
    "waitingForUser", "turnCompleted",    "questionAnswered",  "codePushed",
    "pullRequestOpened", "researchPerformed", "subAgentUpdated"};

static_assert(std::variant_size_v<AgentEvent> == eventNames.size());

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

namespace {

constexpr std::string_view ellipsis = "\u2026";

// The text with white space collapsed. It stops once `enough` characters
// are kept (the rest cannot change a shortened summary), and says so; and,
// for a text that stays ASCII (whose characters are its bytes), it notes
// how many bytes the first `cutAfter` characters take.
struct Collapsed {
  std::string text;
  bool stopped = false;
  bool isASCII = true;
  std::size_t cut = 0;
};

Collapsed collapsed(std::string_view text, std::size_t enough, std::size_t cutAfter) {
  Collapsed out;
  bool pendingSpace = false;
  std::size_t kept = 0;
  // An ASCII byte followed by another is a character of its own (a carriage
  // return and line feed, one character, are white space either way): no
  // need to ask the grapheme rules until the text leaves ASCII. Those bytes
  // take the same steps as `visit` below, written straight into the text:
  // collapsing never lengthens it.
  std::size_t at = 0;
  out.text.resize(text.size());
  char* const begin = out.text.data();
  char* put = begin;
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80 &&
         (at + 1 == text.size() || static_cast<unsigned char>(text[at + 1]) < 0x80)) {
    const char c = text[at++];
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      pendingSpace = put != begin;
      continue;
    }
    if (pendingSpace) *put++ = ' ';
    pendingSpace = false;
    *put++ = c;
    if (++kept == cutAfter) out.cut = static_cast<std::size_t>(put - begin);
    if (kept >= enough) {
      out.stopped = true;
      break;
    }
  }
  out.text.resize(static_cast<std::size_t>(put - begin));
  if (out.stopped || at == text.size()) return out;
  out.isASCII = false;
  const auto visit = [&](std::string_view c, bool isSpace) {
    if (isSpace) {
      pendingSpace = !out.text.empty();
      return true;
    }
    if (pendingSpace) out.text += ' ';
    pendingSpace = false;
    out.text += c;
    if (++kept == cutAfter) out.cut = out.text.size();
    out.stopped = kept >= enough;
    return !out.stopped;
  };
  text::forEachCharacter(text.substr(at), [&](std::string_view c) { return visit(c, text::isWhiteSpaceCharacter(c)); });
  return out;
}

// The collapsed text cut to `limit` characters.
std::string cut(Collapsed collapsed, long limit) {
  if (!collapsed.isASCII || limit <= 0) return text::truncated(collapsed.text, limit);
  const auto limitCount = static_cast<std::size_t>(limit);
  if (collapsed.text.size() <= limitCount) return std::move(collapsed.text);
  collapsed.text.resize(limitCount - 1);
  collapsed.text += ellipsis;
  return std::move(collapsed.text);
}

}  // namespace

std::string AgentActivity::shortSummary(std::string_view text, long limit) {
  if (limit > 0) {
    // A long text costs no more than a short one: only a head long enough
    // for the first limit + 2 characters is read (cut before a UTF-8 lead
    // byte). Should that head not hold them, or joining merge characters so
    // that no more than the limit remain, the whole text decides.
    const auto limitCount = static_cast<std::size_t>(limit);
    std::size_t window = text.size() / 4 > limitCount + 2 ? (limitCount + 2) * 4 + 64 : text.size();
    while (window < text.size() && window > 0 && (static_cast<unsigned char>(text[window]) & 0xC0) == 0x80) --window;
    Collapsed head = collapsed(text::repairUTF8(text.substr(0, window)), limitCount + 2, limitCount - 1);
    if (!head.stopped && window == text.size()) return cut(std::move(head), limit);
    if (head.stopped && head.isASCII) return head.text.substr(0, head.cut) + std::string(ellipsis);
    if (head.stopped) {
      std::string shortened = text::truncated(head.text, limit);
      if (shortened != head.text) return shortened;
    }
  }
  return cut(collapsed(text::repairUTF8(text), std::numeric_limits<std::size_t>::max(), 0), limit);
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
