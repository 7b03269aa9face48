/*
 * Turns the path of a Cursor transcript into the conversation it belongs to, and each of its JSON
 * lines into session activities. Thread::of picks the conversation and sub-agent from the path,
 * and activities() builds session and activity ids from them. The caller's TranscriptState carries
 * the clock and the announced flag from line to line, so a file's lines should come in order with
 * the same state. Within a line the clock is settled first, since each activity is dated by it;
 * then come the session start and what the line itself says.
 */
#include "Listeners/CursorTranscriptParser.h"

#include <algorithm>

#include "Foundation/JsonCoding.h"
#include "Listeners/TranscriptJSON.h"
#include "Listeners/TranscriptParser.h"
#include "Sessions/MilestoneDetector.h"

namespace vessamire {

namespace {

// Points into the JSON value rather than copying, so the result lives no longer than that value;
// null stands for both a missing member and one that is not a string.
const std::string* cursorTranscriptParserStringValue(const Json* value) {
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

bool cursorTranscriptParserIsString(const Json* value, std::string_view text) {
  const std::string* string = cursorTranscriptParserStringValue(value);
  return string && *string == text;
}

// The components of a path with "." dropped and ".." taking back the
// component before it (kept when there is none to take back).
std::vector<std::string_view> standardComponents(std::string_view path) {
  // The components are views into `path`, so the caller's string must outlive them. "/a/./b/../c/"
  // gives "a", "c": the empty pieces around the outer slashes are dropped too.
  std::vector<std::string_view> components;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view component = path.substr(start, slash - start);
    start = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == ".." && !components.empty() && components.back() != "..") {
      components.pop_back();
    } else {
      components.push_back(component);
    }
  }
  return components;
}

// The clock never runs backwards: at 100, a time of 90 leaves it at 100, while an empty clock
// takes any time given.
void advance(std::optional<Time>& clock, Time time) { clock = clock ? std::max(*clock, time) : time; }

}  // namespace

std::optional<CursorTranscriptParser::Thread> CursorTranscriptParser::Thread::of(
    const std::string& file, const std::string& transcriptsDirectory) {
  if (!hasPathExtension(file, "jsonl")) return std::nullopt;
  const auto fileComponents = standardComponents(file);
  const auto directoryComponents = standardComponents(transcriptsDirectory);
  // At least one component must remain below the directory, which makes rel.front() and rel.back()
  // valid further down. Comparing whole components keeps "/t/ab/x.jsonl" from passing as a file
  // below "/t/a".
  if (fileComponents.size() <= directoryComponents.size() ||
      !std::equal(directoryComponents.begin(), directoryComponents.end(), fileComponents.begin())) {
    return std::nullopt;
  }
  const std::vector<std::string_view> rel(fileComponents.begin() + directoryComponents.size(), fileComponents.end());
  const std::string_view name = rel.back();
  const std::string_view stem = name.substr(0, name.size() - std::string_view(".jsonl").size());
  if (stem.empty() || rel.front().empty()) return std::nullopt;
  if (rel.size() == 3 && rel[1] == "subagents") return Thread{std::string(rel[0]), std::string(stem)};
  if (rel.size() == 2 && rel[0] == stem) return Thread{std::string(stem), std::nullopt};
  return std::nullopt;
}

CursorTranscriptParser::CursorTranscriptParser(ToolCatalog catalog) : catalog_(std::move(catalog)) {}

std::vector<AgentActivity> CursorTranscriptParser::activities(std::string_view line, std::uint64_t offset,
                                                              const Thread& thread, std::optional<Time> writtenBy,
                                                              TranscriptState& state) const {
  const auto object = TranscriptJSON::object(line);
  if (!object) return {};
  const std::string* role = cursorTranscriptParserStringValue(TranscriptJSON::member(*object, "role"));
  // These point into the parsed line, so they must not be kept beyond this call.
  std::vector<const Json*> blocks;
  if (const Json* message = TranscriptJSON::member(*object, "message")) {
    if (const Json* content = TranscriptJSON::member(*message, "content"); content && content->is_array()) {
      for (const auto& block : *content) {
        if (block.is_object()) blocks.push_back(&block);
      }
    }
  }
  const std::string sid = std::string(sessionIDPrefix) + thread.conversationID;
  const bool isSubagent = thread.subagentID.has_value();
  // Set before the clock is checked, so even a line that gives no activities leaves the state
  // naming its thread. A sub-agent shares the session id and differs in the thread id.
  state.sessionID = sid;
  state.threadID = isSubagent ? *thread.subagentID : thread.conversationID;
  state.isSidechain = isSubagent;

  // The clock: prompt times, then the written-by time, which never starts it.
  std::string text;
  if (role && *role == "user") {
    size_t parts = 0;
    for (const Json* block : blocks) {
      const std::string* part = cursorTranscriptParserStringValue(TranscriptJSON::member(*block, "text"));
      if (!cursorTranscriptParserIsString(TranscriptJSON::member(*block, "type"), "text") || !part) continue;
      // Counts parts, not characters: "a" and "b" give "a\nb", and an empty first part still puts
      // a line feed before the second.
      if (parts++ > 0) text += '\n';
      text += *part;
    }
    if (const auto prompted = promptTimestamp(text)) advance(state.lastTimestamp, *prompted);
  }
  if (writtenBy && state.lastTimestamp) advance(state.lastTimestamp, *writtenBy);
  // Returns before the start is announced, so the first line with a known time can still announce
  // it.
  if (!state.lastTimestamp) return {};
  const Time date = *state.lastTimestamp;

  // For conversation c1 at offset 120 this is "cursor:c1:@120", and for its sub-agent s1
  // "cursor:c1:s1@120": equal offsets in the two files do not clash.
  const std::string lid = sid + ":" + thread.subagentID.value_or("") + "@" + std::to_string(offset);
  // Looked at last: a line with the user or assistant role is handled by its role, even when it
  // has this type.
  const bool turnEnded = cursorTranscriptParserIsString(TranscriptJSON::member(*object, "type"), "turn_ended");
  const bool isUser = role && *role == "user";
  const bool isAssistant = role && *role == "assistant";
  std::vector<AgentActivity> result;

  // Pushed ahead of the line's own activity, so the session starts before anything happens in it.
  if (!isSubagent && (isUser || isAssistant || turnEnded) && !state.isAnnounced) {
    state.isAnnounced = true;
    result.push_back(AgentActivity{sid + ":start@" + std::to_string(offset), sid, date,
                                   events::SessionStarted{AgentKind::cursor, state.workingDirectory, std::nullopt}});
  }
  if (isUser) {
    // A sub-agent's prompt has moved the clock above but gives no activity.
    if (!isSubagent) result.push_back(AgentActivity{lid, sid, date, events::PromptSubmitted{promptSummary(text)}});
  } else if (isAssistant) {
    // Positions count every block, so a skipped one does not shift the others' ids.
    for (size_t index = 0; index < blocks.size(); ++index) {
      const Json& block = *blocks[index];
      if (!cursorTranscriptParserIsString(TranscriptJSON::member(block, "type"), "tool_use")) continue;
      auto name = TranscriptJSON::string(TranscriptJSON::member(block, "name"));
      if (!name) continue;
      std::optional<std::string> detail;
      if (const Json* input = TranscriptJSON::member(block, "input"); input && input->is_object()) {
        // The order of the keys decides, not that of the input: with both "description" and
        // "command" present, "command" is taken.
        for (const auto key : describingKeys) {
          if ((detail = TranscriptJSON::string(TranscriptJSON::member(*input, key)))) break;
        }
      }
      // The index tells apart several tool uses on one line, as in "cursor:c1:@120.0" and
      // "cursor:c1:@120.1".
      activitiesForToolUse(ToolInvocation{AgentKind::cursor, std::move(*name), std::move(detail)},
                           lid + "." + std::to_string(index), sid, date, std::nullopt, catalog_, result);
    }
  } else if (turnEnded && !isSubagent) {
    result.push_back(AgentActivity{lid, sid, date, events::TurnCompleted{}});
  }
  return result;
}

}  // namespace vessamire
