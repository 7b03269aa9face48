// The readers of herdr's JSON answers. Keys are exact and unlisted keys are
// ignored; a required key that is missing, or any listed key of the wrong
// type, makes the whole answer unreadable (null counts as missing).
#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"
#include "Terminal/HerdrMultiplexer.h"
#include "Terminal/SafeIdentifier.h"

namespace vessamire {

namespace {

// Gives a reference into `parent`, which must therefore outlive the result. A missing key, null
// and any other type all end in the same keyNotFound failure; `json::fail` must not return, since
// `found` may be the end iterator.
const Json& requiredObject(const Json& parent, std::string_view key) {
  const Json& object = json::requireObject(parent);
  const auto found = object.find(key);
  if (found == object.end() || !found->is_object()) {
    json::fail(DecodeError::Kind::keyNotFound, "Expected an object for key \"" + std::string(key) + "\".");
  }
  return *found;
}

// The counterpart for arrays, with the same lifetime rule. An empty array passes, so an answer
// that lists no agents is valid.
const Json& requiredArray(const Json& parent, std::string_view key) {
  const Json& object = json::requireObject(parent);
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) {
    json::fail(DecodeError::Kind::keyNotFound, "Expected an array for key \"" + std::string(key) + "\".");
  }
  return *found;
}

// Runs `read` over the parsed answer; none when the answer is no JSON or
// `read` finds it in another form.
template <class Read>
auto decoded(std::string_view answer, const Read& read) -> std::optional<decltype(read(std::declval<const Json&>()))> {
  // `parsed` lives only as long as this call, so `read` must return values of its own and no
  // references into the JSON.
  const auto parsed = json::parse(answer);
  if (!parsed) return std::nullopt;
  try {
    return read(*parsed);
  } catch (const DecodeError&) {
    return std::nullopt;
  } catch (const std::exception&) {
    // Takes in whatever standard exception `read` raises besides DecodeError, so that an odd
    // answer ends as an empty result and does not throw into the caller.
    return std::nullopt;
  }
}

// One element of the agent list before it is checked. Only the pane id is required; the others
// stay empty when the answer lacks them.
struct HerdrAnswersAgent {
  std::string paneID;
  std::optional<std::string> terminalID, agent, status, cwd, foregroundCwd, sessionID, sessionPath;
};

// All or nothing: if one of ten elements lacks "pane_id", the exception leaves the loop and the
// nine good ones are lost with it.
std::vector<HerdrAnswersAgent> agentList(const Json& answer) {
  std::vector<HerdrAnswersAgent> agents;
  for (const Json& element : requiredArray(requiredObject(answer, "result"), "agents")) {
    agents.push_back(HerdrAnswersAgent{
        .paneID = json::required<std::string>(element, "pane_id"),
        .terminalID = json::optional<std::string>(element, "terminal_id"),
        .agent = json::optional<std::string>(element, "agent"),
        .status = json::optional<std::string>(element, "agent_status"),
        .cwd = json::optional<std::string>(element, "cwd"),
        .foregroundCwd = json::optional<std::string>(element, "foreground_cwd"),
        .sessionID = json::optional<std::string>(element, "agent_session_id"),
        .sessionPath = json::optional<std::string>(element, "agent_session_path"),
    });
  }
  return agents;
}

// {"result":{"process_info":{"shell_pid":100,"foreground_processes":[{"pid":101}]}}} gives shell
// 100 and foreground list 101.
HerdrMultiplexer::PaneProcesses processInfo(const Json& answer) {
  const Json& info = requiredObject(requiredObject(answer, "result"), "process_info");
  HerdrMultiplexer::PaneProcesses processes{.shellPID = json::optional<int>(info, "shell_pid")};
  const auto found = info.find("foreground_processes");
  // Looked up by hand because this key may be missing or null, which leaves the list empty;
  // `requiredArray` would reject both. Any other type still fails the answer.
  if (found != info.end() && !found->is_null()) {
    if (!found->is_array()) json::typeMismatch("Array", *found);
    for (const Json& element : *found) processes.foregroundPIDs.push_back(json::required<int>(element, "pid"));
  }
  return processes;
}

// The first string of "result"."text", "result"."read"."text" and
// "result"."pane_read"."text"; a missing or odd link is passed over.
std::optional<std::string> readText(const Json& answer) {
  // This reader is called outside `decoded`, so nothing would catch an exception for it. Each link
  // is therefore tested for its type before it is used.
  if (!answer.is_object()) return std::nullopt;
  const auto result = answer.find("result");
  if (result == answer.end() || !result->is_object()) return std::nullopt;
  const auto textOf = [](const Json& object) -> std::optional<std::string> {
    const auto text = object.find("text");
    if (text == object.end() || !text->is_string()) return std::nullopt;
    return text->get<std::string>();
  };
  // The order decides when several places hold text. An empty string counts as found: with "text"
  // equal to "" directly under "result", the text under "read" is not looked at.
  if (auto text = textOf(*result)) return text;
  for (const char* holder : {"read", "pane_read"}) {
    const auto inner = result->find(holder);
    if (inner == result->end() || !inner->is_object()) continue;
    if (auto text = textOf(*inner)) return text;
  }
  return std::nullopt;
}

}  // namespace

Expected<std::vector<HostedPane>, MultiplexerError> HerdrMultiplexer::panesFromAgentList(std::string_view answer,
                                                                                         const std::string& host) {
  // `decoded` merges broken JSON and a wrong shape into one empty result, so both become
  // unreadable.
  const auto agents = decoded(answer, agentList);
  if (!agents) return MultiplexerError::unreadable();
  std::vector<HostedPane> panes;
  for (const HerdrAnswersAgent& agent : *agents) {
    // An unsuitable pane id costs only its own pane, unlike a missing one, which already failed
    // the whole list in `agentList`.
    if (!isSafeIdentifier(agent.paneID)) continue;
    std::optional<HostedAgentState> state;
    // No status leaves the state empty, while a status that names no known state becomes
    // `unknown`, so callers can tell silence from a new word.
    if (agent.status) state = enumFromRaw<HostedAgentState>(*agent.status).value_or(HostedAgentState::unknown);
    // "foreground_cwd" wins over "cwd" whenever it is present, even as an empty string, because
    // only its presence is tested.
    panes.push_back(HostedPane{
        .host = host,
        .kind = MultiplexerKind::herdr,
        .paneID = agent.paneID,
        .stableID = agent.terminalID,
        .workingDirectory = agent.foregroundCwd ? agent.foregroundCwd : agent.cwd,
        .agentLabel = agent.agent,
        .state = state,
        .reportedSessionID = agent.sessionID,
        .reportedSessionPath = agent.sessionPath,
    });
  }
  return panes;
}

// An empty result means the answer could not be read; a readable answer without processes gives a
// value whose foreground list is empty.
std::optional<HerdrMultiplexer::PaneProcesses> HerdrMultiplexer::processesFromProcessInfo(std::string_view answer) {
  return decoded(answer, processInfo);
}

Expected<std::string, MultiplexerError> HerdrMultiplexer::textFromPaneRead(std::string_view answer) {
  const auto parsed = json::parse(answer);
  // Anything but an object or array is the pane's own text. A screen showing just 42 or true
  // parses as JSON, yet is returned as it stands apart from the UTF-8 repair.
  if (!parsed || !(parsed->is_object() || parsed->is_array())) return text::repairUTF8(answer);
  if (auto text = readText(*parsed)) return std::move(*text);
  // Reached by an array, and by an object with no string in any of the three places.
  return MultiplexerError::unreadable();
}

// Has the signature of CommandErrorCode, so it can be given to `CommandRunner::succeed`. An answer
// {"error":{"code":"busy"}} gives "busy".
std::optional<std::string> HerdrMultiplexer::refusalCode(std::string_view answer) {
  const auto code = decoded(answer, [](const Json& refusal) {
    return json::optional<std::string>(requiredObject(refusal, "error"), "code");
  });
  // The lambda returns an optional, so `code` is an optional within an optional: the outer one is
  // empty for an unreadable answer, the inner one for an error without a code. Both come out as no
  // code.
  return code ? *code : std::nullopt;
}

}  // namespace vessamire
