// How the OpenCode listener reads one message row or one part row: whether
// an assistant turn of a root session is still running or has ended, what
// the user typed, and each tool call with its state and milestones.
#include <algorithm>
#include <cmath>

#include "Foundation/JsonCoding.h"
#include "Listeners/OpenCodePass.h"
#include "Listeners/TranscriptJSON.h"
#include "Sessions/MilestoneDetector.h"

namespace vessamire {

namespace {

// Tools that wait for the user while they run, with the reason shown.
std::optional<std::string_view> waitingReason(std::string_view tool) {
  if (tool == "question") return "Question for you";
  return std::nullopt;
}

// The input keys whose text describes a tool call, in order of preference.
constexpr std::string_view detailKeys[] = {"command", "query", "url", "filePath", "path", "pattern", "name", "description"};

// A positive JSON number of milliseconds since 1970.
std::optional<Time> date(const Json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double milliseconds = value->get<double>();
  if (!(milliseconds > 0)) return std::nullopt;
  return TimeBase::fromUnixMilliseconds(milliseconds);
}

const Json* objectMember(const Json* value, std::string_view key) {
  if (value == nullptr) return nullptr;
  const Json* member = TranscriptJSON::member(*value, key);
  return member != nullptr && member->is_object() ? member : nullptr;
}

bool isTrue(const Json* value) { return value != nullptr && value->is_boolean() && value->get<bool>(); }

// What OpenCode writes as a tool part's error when the user rejects the
// permission it asked for; OpenCode then ends the step and stops.
constexpr std::string_view rejectedPermission = "The user rejected permission to use this specific tool call.";

bool isRejectedToolCall(const std::optional<std::string>& partData) {
  const auto data = TranscriptJSON::object(partData.value_or(""));
  if (!data || TranscriptJSON::string(TranscriptJSON::member(*data, "type")) != "tool") return false;
  const Json* state = objectMember(&*data, "state");
  return state != nullptr && TranscriptJSON::string(TranscriptJSON::member(*state, "status")) == "error" &&
         TranscriptJSON::string(TranscriptJSON::member(*state, "error")) == rejectedPermission;
}

// A command counts as successful unless it reported a non-zero exit status.
bool exitedCleanly(const Json* exit) {
  if (exit == nullptr || !exit->is_number()) return true;
  if (exit->is_number_integer()) return exit->get<std::int64_t>() == 0;
  if (exit->is_number_unsigned()) return exit->get<std::uint64_t>() == 0;
  return std::trunc(exit->get<double>()) == 0;
}

std::string sessionIDOf(const std::string& openCodeID) {
  return std::string(OpenCodeListener::sessionIDPrefix) + openCodeID;
}

}  // namespace

void OpenCodePass::report(AgentActivity activity) {
  if (!progress_.reported.insert(activity.id).second) return;
  auto [newest, inserted] = progress_.newest.emplace(activity.sessionID, activity.timestamp);
  if (!inserted) newest->second = std::max(newest->second, activity.timestamp);
  activities_.push_back(std::move(activity));
}

void OpenCodePass::process(const MessageRow& row) {
  if (!row.sessionID) return;
  const auto known = progress_.sessions.find(*row.sessionID);
  // Turns are followed in root sessions only.
  if (known == progress_.sessions.end() || known->second.rootID != *row.sessionID) return;
  const auto data = TranscriptJSON::object(row.data.value_or(""));
  if (!data || TranscriptJSON::string(TranscriptJSON::member(*data, "role")) != "assistant") return;
  const auto finish = TranscriptJSON::string(TranscriptJSON::member(*data, "finish"));
  const bool failed = objectMember(&*data, "error") != nullptr;
  const Json* time = objectMember(&*data, "time");
  auto completed = date(time ? TranscriptJSON::member(*time, "completed") : nullptr);
  const std::string& sessionID = *row.sessionID;

  // OpenCode writes a step's "finish" first and its completion time in a
  // later update of the same row, so a step stays open, and is read again,
  // until it has both: only the completed step can tell a rejected
  // permission's end of the turn.
  if (!failed && (!finish || !completed)) {
    auto& open = progress_.openMessages[sessionID];
    open = std::max(open, row.id);
  } else if (const auto open = progress_.openMessages.find(sessionID);
             open != progress_.openMessages.end() && open->second == row.id) {
    progress_.openMessages.erase(open);
  }
  if (!failed && !finish) return;
  bool ended = failed || *finish != "tool-calls";
  // The model usually goes on after a tool error; after a rejected
  // permission OpenCode does not, and the finished step is the turn's end.
  if (!ended && completed) ended = stoppedAfterRejection(sessionID, row.id);
  if (!ended) return;
  if (!completed && row.updated) completed = TimeBase::fromUnixMilliseconds(static_cast<double>(*row.updated));
  if (!completed) return;
  report(AgentActivity{sessionIDOf(sessionID) + ":" + row.id, sessionIDOf(sessionID), *completed, events::TurnCompleted{}});
}

bool OpenCodePass::stoppedAfterRejection(const std::string& sessionID, const std::string& messageID) {
  if (hasNewerMessage(sessionID, messageID)) return false;
  const auto parts = partRows("WHERE p.message_id = ? ORDER BY p.id", messageID);
  return std::any_of(parts.begin(), parts.end(), [](const PartRow& part) { return isRejectedToolCall(part.data); });
}

void OpenCodePass::process(const PartRow& row) {
  if (!row.sessionID || !row.created) return;
  const auto known = progress_.sessions.find(*row.sessionID);
  if (known == progress_.sessions.end()) return;
  const auto data = TranscriptJSON::object(row.data.value_or(""));
  if (!data) return;
  const bool isRoot = known->second.rootID == *row.sessionID;
  const Time created = TimeBase::fromUnixMilliseconds(static_cast<double>(*row.created));
  const std::string id = sessionIDOf(*row.sessionID) + ":" + row.id;
  const std::string sessionID = sessionIDOf(known->second.rootID);
  const auto type = TranscriptJSON::string(TranscriptJSON::member(*data, "type"));

  if (type == "text") {
    if (!isRoot || isTrue(TranscriptJSON::member(*data, "synthetic")) || isTrue(TranscriptJSON::member(*data, "ignored"))) {
      return;
    }
    const auto message = TranscriptJSON::object(row.messageData.value_or(""));
    if (!message || TranscriptJSON::string(TranscriptJSON::member(*message, "role")) != "user") return;
    const auto text = TranscriptJSON::string(TranscriptJSON::member(*data, "text"));
    if (!text) return;
    std::string summary = AgentActivity::shortSummary(*text, OpenCodeListener::Limits::standard.summaryCharacters);
    if (summary.empty()) return;
    report(AgentActivity{id, sessionID, created, events::PromptSubmitted{std::move(summary)}});
    return;
  }
  if (type != "tool") return;

  const auto tool = TranscriptJSON::string(TranscriptJSON::member(*data, "tool"));
  const Json* state = objectMember(&*data, "state");
  if (!tool || state == nullptr) return;
  const auto status = TranscriptJSON::string(TranscriptJSON::member(*state, "status"));
  const bool finished = status == "completed" || status == "error";
  if (finished) {
    progress_.unfinishedParts.erase(row.id);
  } else {
    // Read again on later passes until it finishes or disappears.
    progress_.unfinishedParts.insert(row.id);
    if (status != "running") return;
  }

  const Json* times = objectMember(state, "time");
  const auto start = date(times ? TranscriptJSON::member(*times, "start") : nullptr).value_or(created);
  const auto end = date(times ? TranscriptJSON::member(*times, "end") : nullptr).value_or(start);
  const Json* inputObject = objectMember(state, "input");
  const Json input = inputObject ? *inputObject : Json::object();

  const auto reason = waitingReason(*tool);
  const bool asksUser = isRoot && reason.has_value();
  if (asksUser && !finished) {
    report(AgentActivity{id + "#waiting", sessionID, start,
                         events::WaitingForUser{std::string(*reason), AgentQuestion::openCode(input)}});
    return;
  }

  std::optional<std::string> detail;
  for (const auto key : detailKeys) {
    if ((detail = TranscriptJSON::string(TranscriptJSON::member(input, key)))) break;
  }
  const ToolInvocation invocation{AgentKind::openCode, *tool, detail};
  const auto toolUse = [&](Time at, const ToolCatalog& catalog) {
    return activitiesForToolUse(invocation, id, sessionID, at, std::nullopt, catalog);
  };
  // An empty catalogue detects no milestones: only the tool use itself.
  report(toolUse(asksUser ? end : start, ToolCatalog{}).front());

  const Json* metadata = objectMember(state, "metadata");
  if (status == "completed" && exitedCleanly(metadata ? TranscriptJSON::member(*metadata, "exit") : nullptr)) {
    auto withMilestones = toolUse(end, catalog_);
    for (size_t index = 1; index < withMilestones.size(); ++index) report(std::move(withMilestones[index]));
  }
}

}  // namespace vessamire
