/*
 * Turns the lines of a Codex rollout file into agent activities. A cheap screen first passes over
 * lines that cannot matter; the others are parsed in full and need a type, an object payload and a
 * timestamp. The thread's header must come first, because it fills the state with the ids and the
 * sub-agent marks that later lines rely on. Each line then gets an id from its thread and its
 * position, and is handled by kind, with completed items passed on to a method that maps them to
 * prompts and tool uses.
 */
#include "Listeners/CodexSessionParser.h"

#include <cmath>
#include <optional>

#include "Foundation/JsonCoding.h"
#include "Listeners/TranscriptJSON.h"
#include "Sessions/AgentQuestion.h"
#include "Sessions/MilestoneDetector.h"

namespace vessamire {

namespace {

constexpr long summaryLimit = 120;
constexpr std::string_view questionReason = "Question for you";

// Values only compared with fixed texts need to be strings, not non-empty ones.
bool isString(const Json* value, std::string_view text) {
  return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

// The pointer refers into the parsed value and lasts no longer than it. Null means absent or not a
// string; an empty string is returned like any other.
const std::string* codexSessionParserStringValue(const Json* value) {
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// The line's sequence number when it is a JSON number holding an exact
// integer that fits 64 bits; none otherwise (the offset is used instead).
std::optional<std::string> ordinalText(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_integer() || value->is_number_unsigned()) return value->dump();
  if (value->is_number_float()) {
    // 7.0 gives "7", while 7.5 gives none. The upper bound is exclusive because
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, and converting it
    // would be undefined.
    const double number = value->get<double>();
    if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
        number < 9223372036854775808.0) {
      return std::to_string(static_cast<std::int64_t>(number));
    }
  }
  return std::nullopt;
}

bool isSafeShellByte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // Spaces, quotes, "$" and bytes beyond ASCII are not in the list, so an argument holding one of
  // them gets quoted.
  return std::string_view("_-./=:@%+,").find(static_cast<char>(c)) != std::string_view::npos;
}

AgentActivity subAgentActivity(const std::string& lid, const std::string& sessionID, Time date,
                               const TranscriptState& state, SubAgentPhase phase) {
  // The thread id must be set; it is dereferenced unchecked. The "#subagent" ending keeps this id
  // apart from that of an activity the same line yields for its item.
  return AgentActivity{lid + "#subagent", sessionID, date,
                       events::SubAgentUpdated{SubAgentUpdate{*state.threadID, state.subAgentLabel, phase}}};
}

AgentActivity started(const std::string& lid, const std::string& sessionID, Time date,
                      const std::optional<std::string>& workingDirectory) {
  return AgentActivity{lid, sessionID, date,
                       events::SessionStarted{AgentKind::codex, workingDirectory, std::nullopt}};
}

// Reads the thread header into the state; false when the header has no id.
bool readHeader(const Json& payload, TranscriptState& state) {
  // The id is checked before anything is stored, so a header without one leaves the state
  // untouched and a later header can still be taken.
  const auto id = TranscriptJSON::string(TranscriptJSON::member(payload, "id"));
  if (!id) return false;
  const bool parent = TranscriptJSON::string(TranscriptJSON::member(payload, "parent_thread_id")).has_value();
  // A thread with a parent belongs to the session it names: id "t2" with session_id "s1" gives
  // thread "t2" in session "s1". Without a session_id, or without a parent, its own id names the
  // session.
  std::string sessionKey = *id;
  if (parent) {
    if (auto session = TranscriptJSON::string(TranscriptJSON::member(payload, "session_id"))) sessionKey = std::move(*session);
  }
  state.threadID = *id;
  state.sessionID = std::string(CodexSessionParser::sessionIDPrefix) + sessionKey;
  state.isSidechain = parent;
  state.workingDirectory = TranscriptJSON::string(TranscriptJSON::member(payload, "cwd"));
  // A thread with a parent but another source is a sidechain without a phase: it sends no
  // sub-agent updates, though its tool items are still reported.
  if (parent && isString(TranscriptJSON::member(payload, "thread_source"), "subagent")) {
    // In this parser the stored phase only marks the thread as a sub-agent. Updates pass their
    // phase explicitly, and this one stays as it is even after the finish is reported.
    state.subAgentPhase = SubAgentPhase::working;
    state.subAgentLabel = TranscriptJSON::string(TranscriptJSON::member(payload, "agent_nickname"));
    if (!state.subAgentLabel) state.subAgentLabel = TranscriptJSON::string(TranscriptJSON::member(payload, "agent_role"));
  }
  return true;
}

// The text a web-search-like extension item describes, first found wins.
std::optional<std::string> extensionText(const Json& item) {
  if (auto query = TranscriptJSON::string(TranscriptJSON::member(item, "query"))) return query;
  const Json* action = TranscriptJSON::member(item, "action");
  if (!action || !action->is_object()) return std::nullopt;
  if (auto query = TranscriptJSON::string(TranscriptJSON::member(*action, "query"))) return query;
  if (const Json* queries = TranscriptJSON::member(*action, "queries"); queries && queries->is_array() && !queries->empty()) {
    // One element that is no string rules out the whole list, and the search goes on with the url
    // and then the pattern.
    bool allStrings = true;
    for (const auto& element : *queries) allStrings = allStrings && element.is_string();
    // The first query is taken as it is, even when empty.
    if (allStrings) return queries->front().get<std::string>();
  }
  if (auto url = TranscriptJSON::string(TranscriptJSON::member(*action, "url"))) return url;
  return TranscriptJSON::string(TranscriptJSON::member(*action, "pattern"));
}

// Whether a line of this kind and payload type may give activities or
// change the state; lines that cannot are passed over unparsed. A call's
// output matters only while a question waits for its answer.
bool mayMatter(const JsonLineScreen::Look& look, const TranscriptState& state) {
  // These kinds and types mirror the branches of activities(). One handled there but not let
  // through here would be dropped before it is parsed.
  if (!look.kind) return false;
  const std::string& kind = *look.kind;
  if (kind == "session_meta" || kind == "turn_context") return true;
  if (!look.hasContainer || !look.nested) return false;
  const std::string& type = *look.nested;
  if (kind == "event_msg") return type == "task_complete" || type == "turn_aborted" || type == "item_completed";
  if (kind == "response_item") {
    return type == "function_call" || (type == "function_call_output" && !state.openQuestions.empty());
  }
  return false;
}

}  // namespace

const std::set<std::string, std::less<>>& CodexSessionParser::commandStringFlags() {
  static const std::set<std::string, std::less<>> flags{"-c", "-lc"};
  return flags;
}

CodexSessionParser::CodexSessionParser(ToolCatalog catalog) : catalog_(std::move(catalog)) {}

bool CodexSessionParser::isTranscript(const std::string& path) const {
  // Both tests must pass: "rollout-1.jsonl" is a transcript, "notes.jsonl" and "rollout-1.json"
  // are not.
  return hasPathExtension(path, "jsonl") && fileName(path).starts_with("rollout-");
}

std::string CodexSessionParser::commandLine(const std::vector<std::string>& arguments) {
  std::string result;
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (index > 0) result += ' ';
    // An empty argument must be quoted, as '' is the one way to show it; unquoted, it would vanish
    // from the line.
    bool safe = !argument.empty();
    for (unsigned char c : argument) safe = safe && isSafeShellByte(c);
    if (safe) {
      result += argument;
      continue;
    }
    result += '\'';
    for (char c : argument) {
      if (c == '\'') {
        // A single quote cannot stand inside single quotes, so the text is closed, an escaped
        // quote added and the text opened again: {"echo", "it's"} gives echo 'it'\''s'.
        result += "'\\''";
      } else {
        result += c;
      }
    }
    result += '\'';
  }
  return result;
}

std::vector<AgentActivity> CodexSessionParser::activities(LineText line, std::uint64_t offset, TranscriptState& state) {
  // When the screen reaches no verdict, the line is parsed in full, so the screen can save work
  // but not decide an unclear line.
  if (const auto look = screen_.look(line.text, line.readableAfter); look && !mayMatter(*look, state)) return {};
  const auto object = TranscriptJSON::object(line.text);
  if (!object) return {};
  const std::string* kind = codexSessionParserStringValue(TranscriptJSON::member(*object, "type"));
  const Json* payload = TranscriptJSON::member(*object, "payload");
  if (!kind || !payload || !payload->is_object()) return {};
  const auto date = TranscriptJSON::timestamp(TranscriptJSON::member(*object, "timestamp"));
  if (!date) return {};

  bool startedThread = false;
  // Only the first header with an id is read. Later ones find the thread id set, leave the state
  // alone and yield nothing in the branch below.
  if (*kind == "session_meta" && !state.threadID) {
    if (!readHeader(*payload, state)) return {};
    startedThread = true;
  }
  // Lines that come before the header have no session to belong to and are passed over.
  if (!state.sessionID || !state.threadID) return {};

  // Built on the thread id, not the session id, since a sub-agent may share its session with other
  // threads whose ordinals could repeat. Thread "t1" gives "t1:7" after the prefix for ordinal 7,
  // or "t1:@512" for a line without one at offset 512; the "@" keeps the two forms apart.
  const std::string lid = std::string(sessionIDPrefix) + *state.threadID + ":" +
                          ordinalText(TranscriptJSON::member(*object, "ordinal")).value_or("@" + std::to_string(offset));
  const std::string& sid = *state.sessionID;
  const std::string* payloadType = codexSessionParserStringValue(TranscriptJSON::member(*payload, "type"));
  std::vector<AgentActivity> result;

  if (*kind == "session_meta") {
    if (!startedThread) return {};
    // A main thread announces its session. A sub-agent reports itself working instead, and a
    // sidechain without a phase says nothing.
    if (!state.isSidechain) {
      state.isAnnounced = true;
      result.push_back(started(lid, sid, *date, state.workingDirectory));
    } else if (state.subAgentPhase) {
      result.push_back(subAgentActivity(lid, sid, *date, state, SubAgentPhase::working));
    }
  } else if (*kind == "turn_context") {
    if (state.isSidechain || !state.isAnnounced) return {};
    auto cwd = TranscriptJSON::string(TranscriptJSON::member(*payload, "cwd"));
    // An unchanged directory gives nothing, so repeated contexts stay silent. A new one is stored
    // and sent as another SessionStarted for the same session.
    if (!cwd || state.workingDirectory == cwd) return {};
    state.workingDirectory = cwd;
    result.push_back(started(lid, sid, *date, cwd));
  } else if (*kind == "event_msg" && payloadType) {
    if (*payloadType == "task_complete" || *payloadType == "turn_aborted") {
      // The end of a sub-agent's turn finishes the sub-agent and never completes the turn of the
      // session it belongs to.
      if (!state.isSidechain) {
        // A question still open when its turn ends will not be answered.
        state.openQuestions.clear();
        result.push_back(AgentActivity{lid, sid, *date, events::TurnCompleted{}});
      } else if (state.subAgentPhase) {
        result.push_back(subAgentActivity(lid, sid, *date, state, SubAgentPhase::finished));
      }
    } else if (*payloadType == "item_completed") {
      const Json* item = TranscriptJSON::member(*payload, "item");
      if (!item || !item->is_object()) return {};
      // A completed item shows the sub-agent at work again, even after an earlier finish. The
      // update goes ahead of the item's own activities and is sent even when the item yields none.
      if (state.isSidechain && state.subAgentPhase) {
        result.push_back(subAgentActivity(lid, sid, *date, state, SubAgentPhase::working));
      }
      for (auto& activity : itemActivities(*item, lid, sid, *date, state)) result.push_back(std::move(activity));
    }
  } else if (*kind == "response_item" && payloadType && *payloadType == "function_call") {
    const std::string* name = codexSessionParserStringValue(TranscriptJSON::member(*payload, "name"));
    // Function calls count here only as questions to the user, and a sub-agent's are ignored.
    if (state.isSidechain || !name || !AgentQuestion::isCodexQuestionTool(*name)) return {};
    const Json* arguments = TranscriptJSON::member(*payload, "arguments");
    // The session waits on its newest question only: an older call's output
    // no longer ends the wait, so the newest call is the one remembered.
    state.openQuestions.clear();
    if (auto callID = TranscriptJSON::string(TranscriptJSON::member(*payload, "call_id"))) {
      state.openQuestions.insert(std::move(*callID));
    }
    // A call without arguments hands over a null value, so the wait is reported all the same.
    result.push_back(AgentActivity{
        lid, sid, *date,
        events::WaitingForUser{std::string(questionReason), AgentQuestion::codex(arguments ? *arguments : Json())}});
  } else if (*kind == "response_item" && payloadType && *payloadType == "function_call_output") {
    // The question's output is the user's answer, or Codex's word that it
    // could not ask (the question tool is off in its default mode): either
    // way the session no longer waits.
    if (state.isSidechain || state.openQuestions.empty()) return {};
    const auto callID = TranscriptJSON::string(TranscriptJSON::member(*payload, "call_id"));
    // erase() both tests and closes the question: it returns 0 for the output of any other call,
    // which then gives no activity.
    if (!callID || state.openQuestions.erase(*callID) == 0) return {};
    // Named after the call and not the line, so the answer can be matched to its question: call
    // "c9" in thread "t1" ends in "t1:c9#answered".
    result.push_back(AgentActivity{std::string(sessionIDPrefix) + *state.threadID + ":" + *callID + "#answered", sid,
                                   *date, events::QuestionAnswered{}});
  }
  return result;
}

std::vector<AgentActivity> CodexSessionParser::itemActivities(const Json& item, const std::string& id,
                                                              const std::string& sessionID, Time timestamp,
                                                              const TranscriptState& state) const {
  const std::string* type = codexSessionParserStringValue(TranscriptJSON::member(item, "type"));
  if (!type) return {};
  // The catalogue is a parameter because a failed command must use an empty one, while the other
  // items use the parser's own.
  const auto toolUse = [&](std::string name, std::optional<std::string> input, std::optional<std::string> summary,
                           const ToolCatalog& catalog) {
    return activitiesForToolUse(ToolInvocation{AgentKind::codex, std::move(name), std::move(input)}, id, sessionID,
                                timestamp, summary, catalog);
  };

  if (*type == "UserMessage") {
    // What a sub-agent is told is not a prompt of the user's.
    if (state.isSidechain) return {};
    std::string text;
    size_t parts = 0;
    if (const Json* content = TranscriptJSON::member(item, "content"); content && content->is_array()) {
      for (const auto& element : *content) {
        const std::string* part = codexSessionParserStringValue(TranscriptJSON::member(element, "text"));
        if (!part) continue;
        // Counts only parts that hold a string, so a skipped element leaves no extra space: "fix",
        // an image without text and "tests" give "fix tests".
        if (parts++ > 0) text += ' ';
        text += *part;
      }
    }
    auto summary = AgentActivity::shortSummary(text, summaryLimit);
    // A message with no text to show, such as one made of images alone, submits no prompt.
    if (summary.empty()) return {};
    return {AgentActivity{id, sessionID, timestamp, events::PromptSubmitted{std::move(summary)}}};
  }
  if (*type == "CommandExecution") {
    const Json* command = TranscriptJSON::member(item, "command");
    if (!command || !command->is_array() || command->empty()) return {};
    std::vector<std::string> arguments;
    for (const auto& element : *command) {
      const std::string* argument = codexSessionParserStringValue(&element);
      // One argument that is no string drops the whole item, since a command line with a gap would
      // misstate what ran.
      if (!argument) return {};
      arguments.push_back(*argument);
    }
    // A shell called with a script (bash -lc '…') is summarised by the script.
    std::string summary;
    // Only the count and the flag are tested, not the program: {"bash", "-lc", "ls -la"} is
    // summarised as "ls -la", and {"python", "-c", "print(1)"} as "print(1)". Other commands are
    // joined with spaces, without quotes.
    if (arguments.size() == 3 && commandStringFlags().contains(arguments[1])) {
      summary = arguments[2];
    } else {
      for (size_t index = 0; index < arguments.size(); ++index) summary += (index > 0 ? " " : "") + arguments[index];
    }
    // A failed command earns no milestone.
    static const ToolCatalog empty;
    const ToolCatalog& catalog = isString(TranscriptJSON::member(item, "status"), "failed") ? empty : catalog_;
    // The input is the quoted command line, which keeps the argument boundaries; the summary is
    // the plainer text for reading.
    return toolUse(std::string(shellToolName), commandLine(arguments), std::move(summary), catalog);
  }
  if (*type == "Extension") {
    auto name = TranscriptJSON::string(TranscriptJSON::member(item, "kind"));
    if (!name) return {};
    // The item's kind serves as the tool's name, and the text found, if any, as its input.
    return toolUse(std::move(*name), extensionText(item), std::nullopt, catalog_);
  }
  if (*type == "McpToolCall") {
    auto tool = TranscriptJSON::string(TranscriptJSON::member(item, "tool"));
    if (!tool) return {};
    auto server = TranscriptJSON::string(TranscriptJSON::member(item, "server"));
    // The server qualifies the name, so equal tool names on two servers stay apart: "files" and
    // "read" give "files.read". The call's arguments are not passed on.
    return toolUse(server ? *server + "." + *tool : *tool, std::nullopt, std::string(), catalog_);
  }
  if (*type == "FileChange") {
    std::optional<std::string> path;
    // Object keys are kept in ascending byte order: the first is the smallest.
    if (const Json* changes = TranscriptJSON::member(item, "changes"); changes && changes->is_object() && !changes->empty()) {
      // One path stands for the whole change: with "b.txt" and "a.txt" it is "a.txt". Without any
      // changes the tool use is still reported, with no input.
      path = changes->items().begin().key();
    }
    return toolUse("FileChange", std::move(path), std::nullopt, catalog_);
  }
  // Other item types add nothing of their own; for a sub-agent the caller has already sent its
  // working update.
  return {};
}

}  // namespace vessamire
