/*
 * Carries room requests and replies between their structs and the one-line JSON text that crosses
 * the socket. The JsonCoding specialisations map fields to keys, and the roomLine functions chain
 * them with the JSON reader and writer. On the way in, text that does not parse and JSON that does
 * not fit the type both end as the same empty optional. The agent is the one enum-like field kept
 * as text, and the two agentKind overloads deal with it: one finds the kind among processes, the
 * other reads it back from the text.
 */
#include "Awareness/RoomRequest.h"

#include "Foundation/JsonCoding.h"
#include "Jump/AgentProcess.h"

namespace vessamire {

RoomRequest::RoomRequest(Kind kind, std::vector<Step> steps, std::optional<AgentKind> agent)
    : kind(kind), steps(std::move(steps)) {
  // Kept as text rather than as the enum, so an agent name this build does not know still decodes
  // and only agentKind() comes back empty.
  if (agent) this->agent = std::string(rawValue(*agent));
}

std::optional<AgentKind> RoomRequest::agentKind() const {
  if (!agent) return std::nullopt;
  return enumFromRaw<AgentKind>(*agent);
}

std::optional<AgentKind> RoomRequest::agentKind(const std::vector<RunningProcess>& ancestry) {
  // Processes are the outer loop, so nearness beats the order of kinds: if the nearest process
  // matches the second kind and its parent matches the first, the second kind is returned.
  for (const auto& process : ancestry) {
    for (const AgentKind kind : allCases<AgentKind>()) {
      if (JumpResolver::isAgent(process, kind)) return kind;
    }
  }
  return std::nullopt;
}

Json JsonCoding<RoomRequest::Step>::encode(const RoomRequest::Step& value) {
  Json object = Json::object();
  json::put(object, "action", value.action);
  json::put(object, "piece", value.piece);
  json::put(object, "column", value.column);
  json::put(object, "row", value.row);
  json::put(object, "facing", value.facing);
  json::put(object, "with", value.with);
  return object;
}

RoomRequest::Step JsonCoding<RoomRequest::Step>::decode(const Json& value) {
  RoomRequest::Step step;
  step.action = json::required<RoomRequest::Step::Action>(value, "action");
  step.piece = json::required<std::string>(value, "piece");
  // Nothing here ties the optional fields to the action: a move without a column still decodes,
  // with column left empty.
  step.column = json::optional<int64_t>(value, "column");
  step.row = json::optional<int64_t>(value, "row");
  step.facing = json::optional<Facing>(value, "facing");
  step.with = json::optional<std::string>(value, "with");
  return step;
}

Json JsonCoding<RoomRequest>::encode(const RoomRequest& value) {
  Json object = Json::object();
  json::put(object, "version", value.version);
  json::put(object, "kind", value.kind);
  json::put(object, "steps", value.steps);
  json::put(object, "agent", value.agent);
  return object;
}

RoomRequest JsonCoding<RoomRequest>::decode(const Json& value) {
  RoomRequest request;
  // Read as it stands and not compared with currentVersion; the default from the struct does not
  // stand in for a missing version.
  request.version = json::required<int64_t>(value, "version");
  request.kind = json::required<RoomRequest::Kind>(value, "kind");
  request.steps = json::required<std::vector<RoomRequest::Step>>(value, "steps");
  request.agent = json::optional<std::string>(value, "agent");
  return request;
}

Json JsonCoding<RoomReply>::encode(const RoomReply& value) {
  Json object = Json::object();
  json::put(object, "status", value.status);
  json::put(object, "message", value.message);
  return object;
}

RoomReply JsonCoding<RoomReply>::decode(const Json& value) {
  return RoomReply(json::required<RoomReply::Status>(value, "status"), json::required<std::string>(value, "message"));
}

namespace roomLine {

namespace {

// Must stay unpretty: the socket code ends a message at the first line feed, so a layout with line
// breaks would cut it short.
constexpr json::WriteOptions lineOptions{.pretty = false, .escapeSlashes = true};

template <class T>
std::optional<T> decodeLine(std::string_view line) {
  const auto parsed = json::parse(line);
  if (!parsed) return std::nullopt;
  auto decoded = json::decode<T>(*parsed);
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

}  // namespace

std::string encode(const RoomRequest& request) { return json::write(json::encode(request), lineOptions); }
std::string encode(const RoomReply& reply) { return json::write(json::encode(reply), lineOptions); }
std::optional<RoomRequest> decodeRequest(std::string_view line) { return decodeLine<RoomRequest>(line); }
std::optional<RoomReply> decodeReply(std::string_view line) { return decodeLine<RoomReply>(line); }

}  // namespace roomLine

}  // namespace vessamire
