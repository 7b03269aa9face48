/*
 * Turns one line from a client into at most one line of reply. Control runs one way: handle bounds
 * and parses the line, reply checks the envelope and picks a protocol generation, modern or legacy
 * answers the method, and both share toolList and toolResult. Refusals travel back as plain Json
 * values built by failure, and encode turns the finished reply into text at the very end. Version,
 * catalogue and closure are set by the constructors, and the const methods only read them.
 */
#include "Awareness/MCPServer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>

#include "AppIdentity.h"
#include "Foundation/Text.h"

namespace vessamire {

namespace {

// The first four are codes JSON-RPC 2.0 defines. unsupportedVersion is used in reply alone, for a
// version in _meta that modernVersions does not list.
struct Codes {
  static constexpr int parseError = -32700;
  static constexpr int invalidRequest = -32600;
  static constexpr int methodNotFound = -32601;
  static constexpr int invalidParams = -32602;
  static constexpr int unsupportedVersion = -32022;
};

std::string echoed(std::string_view text) {
  return std::string(text::prefixCharacters(text, MCPServer::echoLimit));
}

// The key is "result" or "error", passed by success and failure, so a reply built here carries
// exactly one of the two. A nullptr id becomes JSON null, which stands for a request whose id
// could not be read or accepted.
Json reply(const Json& id, const char* key, Json value) {
  Json object = Json::object();
  object["jsonrpc"] = "2.0";
  object["id"] = id;
  object[key] = std::move(value);
  return object;
}

Json success(const Json& id, Json result) { return reply(id, "result", std::move(result)); }

Json failure(const Json& id, int code, std::string message) {
  Json error = Json::object();
  error["code"] = code;
  error["message"] = std::move(message);
  return reply(id, "error", std::move(error));
}

// listChanged is false because the catalogue is fixed at construction, so there is never a change
// to announce.
Json capabilities() {
  Json tools = Json::object();
  tools["listChanged"] = false;
  Json object = Json::object();
  object["tools"] = std::move(tools);
  return object;
}

template <size_t N>
Json textArray(const std::array<std::string_view, N>& texts) {
  Json array = Json::array();
  for (const auto text : texts) array.push_back(std::string(text));
  return array;
}

template <size_t N>
bool isListed(const std::array<std::string_view, N>& texts, const std::string& value) {
  for (const auto text : texts) {
    if (text == value) return true;
  }
  return false;
}

// The id as accepted: a string, or a number whose value is whole (7 and
// 7.0, not 7.5); booleans, null, arrays and objects are not ids.
std::optional<Json> acceptedID(const Json& message) {
  const auto found = message.find("id");
  if (found == message.end()) return std::nullopt;
  const Json& id = *found;
  if (id.is_string() || id.is_number_integer()) return id;
  if (id.is_number_float()) {
    const double value = id.get<double>();
    // Infinity equals its own nearbyint, so the finiteness test is what keeps it out. The id is
    // returned as it came, not converted, so the client gets its own number back: 7.0 stays a
    // float.
    if (std::isfinite(value) && value == std::nearbyint(value)) return id;
  }
  return std::nullopt;
}

// Null means the key is absent; a key holding JSON null gives a pointer to that null, so callers
// still test the type. The pointer looks into the object and is valid only while that object lives
// unchanged.
const Json* mcpServerMember(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A failed write still yields a line, which keeps the promise that handle does not throw. That
// line has id null even when the request's id was known.
std::string encode(const Json& reply) {
  try {
    return json::write(reply);
  } catch (const std::exception&) {
    return std::string(MCPServer::internalErrorLine);
  }
}

}  // namespace

MCPServer::MCPServer(std::string version, std::vector<LumbraTools::Definition> tools, Call call)
    : version_(std::move(version)), tools_(std::move(tools)), call_(std::move(call)) {}

MCPServer::MCPServer(std::string version, std::vector<LumbraTools::Definition> tools, NameCall call)
    : MCPServer(std::move(version), std::move(tools),
                Call([call = std::move(call)](const std::string& tool, const std::optional<std::string>&) {
                  // The lambda wrapped around an empty closure is itself not empty, so the test of
                  // call_ in toolResult would not notice it. Testing here turns an empty closure
                  // into "unknown tool" instead of a std::bad_function_call.
                  return call ? call(tool) : std::nullopt;
                })) {}

std::string MCPServer::instructions() {
  return std::string(AppIdentity::defaultName) +
         " is a small pixel-art room on the user's Mac. The user's character, the keeper, lives in it, and each "
         "coding agent session is one of the lumbra's guardians. The look, room and who tools tell you where you "
         "are in it, what is around you and who else is there; they say nothing about what other sessions are "
         "working on. The arrange and tidy tools change the room's furniture, for when the user asks you to; the "
         "user sees each change and can undo it.";
}

Json MCPServer::serverInfo() const {
  Json info = Json::object();
  info["name"] = std::string(name);
  info["title"] = std::string(title);
  info["version"] = version_;
  return info;
}

Json MCPServer::toolList() const {
  Json list = Json::array();
  for (const auto& tool : tools_) {
    // The fallback stays in place when a definition's schema does not parse or is not an object,
    // so the entry still carries an object schema and one bad descriptor does not spoil the list.
    Json schema = Json::object();
    schema["type"] = "object";
    if (auto parsed = json::parse(tool.inputSchema); parsed && parsed->is_object()) schema = std::move(*parsed);
    Json annotations = Json::object();
    annotations["title"] = tool.title;
    annotations["readOnlyHint"] = tool.isReadOnly;
    // The protocol assumes true for destructiveHint and openWorldHint when they are left out, so
    // both are written as false. A tool that changes the room is also announced as not idempotent,
    // since that hint follows isReadOnly.
    annotations["destructiveHint"] = false;
    annotations["idempotentHint"] = tool.isReadOnly;
    annotations["openWorldHint"] = false;
    Json entry = Json::object();
    entry["name"] = tool.name;
    entry["title"] = tool.title;
    entry["description"] = tool.description;
    entry["inputSchema"] = std::move(schema);
    entry["annotations"] = std::move(annotations);
    list.push_back(std::move(entry));
  }
  return list;
}

std::string MCPServer::parseErrorLine() { return encode(failure(nullptr, Codes::parseError, "Parse error")); }

std::optional<std::string> MCPServer::handle(std::string_view line) const {
  const std::string_view trimmed = text::trimWhiteSpaceAndNewlines(line);
  if (trimmed.empty()) return std::nullopt;
  // Tested before parsing, so an oversized line costs no parse. The limit itself passes: 1,000,000
  // bytes are parsed, 1,000,001 are refused.
  if (trimmed.size() > lineLimit) return parseErrorLine();
  const auto message = json::parse(trimmed);
  if (!message) return parseErrorLine();
  // A JSON array lands here too, so a batch gets a single error with id null and none of its
  // messages is run.
  if (!message->is_object()) {
    return encode(failure(nullptr, Codes::invalidRequest, "Invalid request: expected one JSON object"));
  }
  auto answer = reply(*message);
  if (!answer) return std::nullopt;
  return encode(*answer);
}

std::optional<Json> MCPServer::reply(const Json& message) const {
  const Json* method = mcpServerMember(message, "method");
  if (!method || !method->is_string()) {
    // A message with a result or an error but no method is a client's response; answering it would
    // send an error to a peer that asked nothing.
    if (message.contains("result") || message.contains("error")) return std::nullopt;
    return failure(acceptedID(message).value_or(nullptr), Codes::invalidRequest, "Invalid request: no method");
  }
  // Without an id this is a notification and must stay unanswered, so the test comes before the
  // checks that can fail: a notification with a wrong jsonrpc is silent too. An id of null is
  // present, passes this line and is refused below.
  if (!message.contains("id")) return std::nullopt;
  const auto id = acceptedID(message);
  if (!id) return failure(nullptr, Codes::invalidRequest, "Invalid request: the id must be a string or an integer");
  const Json* jsonrpc = mcpServerMember(message, "jsonrpc");
  if (!jsonrpc || !jsonrpc->is_string() || jsonrpc->get_ref<const std::string&>() != "2.0") {
    return failure(*id, Codes::invalidRequest, R"(Invalid request: jsonrpc must be "2.0")");
  }
  // Missing params count as {}, so the code below can look up keys without a special case. Params
  // given as null or an array are refused.
  Json params = Json::object();
  if (const Json* given = mcpServerMember(message, "params")) {
    if (!given->is_object()) return failure(*id, Codes::invalidParams, "Invalid params: expected an object");
    params = *given;
  }
  const std::string& name = method->get_ref<const std::string&>();
  const Json* meta = mcpServerMember(params, "_meta");
  // A _meta that is not an object is treated as absent, which sends the request to legacy instead
  // of failing it.
  if (meta && !meta->is_object()) meta = nullptr;
  // initialize belongs to the legacy generation whatever _meta says. For other methods the mere
  // presence of the version key decides: from here on the request is modern or refused, never
  // legacy. The contains test also makes the dereference below valid.
  if (name != "initialize" && meta && meta->contains(metaVersionKey)) {
    const Json& requested = *mcpServerMember(*meta, metaVersionKey);
    if (requested.is_string() && isListed(modernVersions, requested.get_ref<const std::string&>())) {
      const Json* capabilities = mcpServerMember(*meta, metaCapabilitiesKey);
      if (!capabilities || !capabilities->is_object()) {
        return failure(*id, Codes::invalidParams,
                       "Invalid params: _meta lacks " + std::string(metaCapabilitiesKey));
      }
      return modern(name, params, *id);
    }
    // The error lists the supported versions, so the client can pick one and ask again.
    Json data = Json::object();
    data["supported"] = textArray(modernVersions);
    data["requested"] = requested.is_string() ? echoed(requested.get_ref<const std::string&>()) : std::string();
    Json answer = failure(*id, Codes::unsupportedVersion, "Unsupported protocol version");
    answer["error"]["data"] = std::move(data);
    return answer;
  }
  return legacy(name, params, *id);
}

Json MCPServer::modern(const std::string& method, const Json& params, const Json& id) const {
  Json answer;
  if (method == "server/discover") {
    Json result = Json::object();
    result["supportedVersions"] = textArray(modernVersions);
    result["capabilities"] = capabilities();
    result["instructions"] = instructions();
    answer = success(id, std::move(result));
  } else if (method == "tools/list") {
    Json result = Json::object();
    result["tools"] = toolList();
    // One hour in milliseconds.
    result["ttlMs"] = 3'600'000;
    result["cacheScope"] = "public";
    answer = success(id, std::move(result));
  } else if (method == "tools/call") {
    answer = toolResult(params, id);
  } else {
    // ping and initialize end here as well, since the modern generation does not answer them.
    return failure(id, Codes::methodNotFound, "Method not found: " + echoed(method));
  }
  // Only successes are stamped. toolResult may have returned an error, which has no "result" and
  // passes through unchanged.
  if (auto result = answer.find("result"); result != answer.end()) {
    Json meta = Json::object();
    meta[std::string(metaServerInfoKey)] = serverInfo();
    (*result)["resultType"] = "complete";
    (*result)["_meta"] = std::move(meta);
  }
  return answer;
}

Json MCPServer::legacy(const std::string& method, const Json& params, const Json& id) const {
  if (method == "initialize") {
    const Json* asked = mcpServerMember(params, "protocolVersion");
    // A listed version is agreed as asked: "2025-03-26" gets "2025-03-26" back. An unlisted,
    // missing or non-string one gets the first entry, "2025-11-25".
    const bool listed = asked && asked->is_string() && isListed(legacyVersions, asked->get_ref<const std::string&>());
    Json result = Json::object();
    result["protocolVersion"] = listed ? asked->get<std::string>() : std::string(legacyVersions.front());
    result["capabilities"] = capabilities();
    result["serverInfo"] = serverInfo();
    result["instructions"] = instructions();
    return success(id, std::move(result));
  }
  if (method == "ping") return success(id, Json::object());
  if (method == "tools/list") {
    Json result = Json::object();
    result["tools"] = toolList();
    return success(id, std::move(result));
  }
  if (method == "tools/call") return toolResult(params, id);
  // This method exists only in the modern generation, and arriving here means the version key was
  // not found. Naming the missing key tells the client more than "method not found" would.
  if (method == "server/discover") {
    return failure(id, Codes::invalidParams, "Invalid params: _meta lacks " + std::string(metaVersionKey));
  }
  return failure(id, Codes::methodNotFound, "Method not found: " + echoed(method));
}

Json MCPServer::toolResult(const Json& params, const Json& id) const {
  const Json* toolName = mcpServerMember(params, "name");
  if (!toolName || !toolName->is_string()) {
    return failure(id, Codes::invalidParams, "Invalid params: tools/call needs a tool name");
  }
  std::optional<std::string> arguments;
  // Arguments given as null count as none, the same as leaving them out.
  if (const Json* given = mcpServerMember(params, "arguments"); given && !given->is_null()) {
    if (!given->is_object()) return failure(id, Codes::invalidParams, "Invalid params: arguments must be an object");
    try {
      arguments = json::write(*given);
    } catch (const std::exception&) {
      arguments.reset();
    }
  }
  const std::string& tool = toolName->get_ref<const std::string&>();
  const auto unknown = [&] { return failure(id, Codes::invalidParams, "Unknown tool: " + echoed(tool)); };
  bool listed = false;
  // The catalogue is checked before the closure runs, so a tool that is not listed is never
  // called, even if the closure would know it. A listed tool for which the closure returns none
  // gets the same answer.
  for (const auto& definition : tools_) listed = listed || definition.name == tool;
  if (!listed) return unknown();
  const auto result = call_ ? call_(tool, arguments) : std::nullopt;
  if (!result) return unknown();

  Json text = Json::object();
  text["type"] = "text";
  text["text"] = result->text;
  Json content = Json::array();
  content.push_back(std::move(text));
  Json answer = Json::object();
  answer["content"] = std::move(content);
  // A tool's own failure is still a JSON-RPC success with isError true; the error replies above
  // are for calls that ran no tool.
  answer["isError"] = result->isError;
  if (result->report) {
    // The report comes as JSON text and is parsed back so that it nests as an object, not as a
    // string. If it does not parse, the answer goes out with its text alone.
    if (auto structured = json::parse(LumbraTools::json(*result->report))) answer["structuredContent"] = *structured;
  }
  return success(id, std::move(answer));
}

}  // namespace vessamire
