/*
 * Turns one line of a pi session file at a time into activities, with the caller's state carrying
 * what later lines depend on. A cheap screen drops lines that cannot matter before the full JSON
 * parse. The header line must come first, because it sets the session ID that prefixes every
 * activity ID, and other lines give nothing until that is set. Assistant messages put milestones
 * into the state's pending list, and a later tool result takes them out again, so lines must be
 * fed in file order with the same state.
 */
#include "Listeners/PiTranscriptParser.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "Foundation/JsonCoding.h"
#include "Listeners/TranscriptJSON.h"
#include "Sessions/MilestoneDetector.h"

namespace vessamire {

namespace {

constexpr long piTranscriptParserSummaryLimit = 120;

// Returns a pointer into the JSON value itself rather than a copy, so it must not outlive the
// parsed object. Null stands for both a missing member and one that is not a string.
const std::string* piTranscriptParserStringValue(const Json* value) {
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

bool piTranscriptParserIsString(const Json* value, std::string_view text) {
  const std::string* string = piTranscriptParserStringValue(value);
  return string && *string == text;
}

// Whether a line of this kind and role may give activities or change the
// state; lines that cannot are passed over unparsed. A tool's result matters
// only while some call waits for one.
bool piTranscriptParserMayMatter(const JsonLineScreen::Look& look, const TranscriptState& state) {
  if (!look.kind) return false;
  if (*look.kind == "session" || *look.kind == "session_info") return true;
  if (*look.kind != "message" || !look.hasContainer) return false;
  return look.nested == "user" || look.nested == "assistant" ||
         (look.nested == "toolResult" && !state.pendingMilestones.empty());
}

}  // namespace

const PiTranscriptParser::Limits PiTranscriptParser::Limits::standard{};

const std::set<std::string, std::less<>>& PiTranscriptParser::endOfTurnStopReasons() {
  static const std::set<std::string, std::less<>> reasons{"stop", "length", "error", "aborted"};
  return reasons;
}

PiTranscriptParser::PiTranscriptParser(ToolCatalog catalog) : catalog_(std::move(catalog)) {}

bool PiTranscriptParser::isTranscript(const std::string& path) const { return hasPathExtension(path, "jsonl"); }

std::vector<AgentActivity> PiTranscriptParser::activities(LineText line, std::uint64_t offset, TranscriptState& state) {
  // A line is skipped here only when the screen could read it; without a look, the full parse
  // below decides. A skipped line leaves the state untouched.
  if (const auto look = screen_.look(line.text, line.readableAfter); look && !piTranscriptParserMayMatter(*look, state)) return {};
  const auto object = TranscriptJSON::object(line.text);
  if (!object) return {};
  const std::string* kind = piTranscriptParserStringValue(TranscriptJSON::member(*object, "type"));
  if (!kind) return {};
  // Every kind of line needs a usable timestamp, the header included: a header without one opens
  // no session, and the lines after it then give nothing.
  const auto date = TranscriptJSON::timestamp(TranscriptJSON::member(*object, "timestamp"));
  if (!date) return {};

  if (*kind == "session") {
    // A second header in the same file is ignored.
    if (state.threadID) return {};
    // The ID is checked before anything is stored, so a header without one leaves the state as it
    // was and a later header can still open the session.
    auto id = TranscriptJSON::string(TranscriptJSON::member(*object, "id"));
    if (!id) return {};
    state.sessionID = std::string(sessionIDPrefix) + *id;
    state.threadID = std::move(id);
    state.workingDirectory = TranscriptJSON::string(TranscriptJSON::member(*object, "cwd"));
  }
  if (!state.sessionID) return {};
  const std::string& sid = *state.sessionID;
  const auto entry = TranscriptJSON::string(TranscriptJSON::member(*object, "id"));
  std::string eid = sid + ":";
  // An entry without its own ID is identified by its place in the file: in session "ab", a line at
  // offset 512 gets "pi:ab:@512".
  if (entry) {
    eid += *entry;
  } else {
    eid += '@';
    eid += std::to_string(offset);
  }
  const auto announcement = [&](std::string id, std::optional<std::string> title) {
    return AgentActivity{std::move(id), sid, *date,
                         events::SessionStarted{AgentKind::pi, state.workingDirectory, std::move(title)}};
  };

  if (*kind == "session") {
    // The header's ID and directory have been stored by now; a state already marked as announced
    // only suppresses a second start.
    if (state.isAnnounced) return {};
    state.isAnnounced = true;
    return {announcement(sid + ":start@" + std::to_string(offset), state.title)};
  }
  if (*kind == "session_info") {
    const std::string id = sid + ":title@" + std::to_string(offset);
    if (const auto name = TranscriptJSON::string(TranscriptJSON::member(*object, "name"))) {
      auto title = AgentActivity::shortSummary(*name, piTranscriptParserSummaryLimit);
      // Repeating the current title reports nothing. A changed one is reported as another session
      // start, with an ID made from this line's offset.
      if (state.title == title) return {};
      state.title = title;
      return {announcement(id, std::move(title))};
    }
    // A line without a string name clears the title, which is announced only if there was one to
    // clear.
    if (!state.title) return {};
    state.title.reset();
    return {announcement(id, std::nullopt)};
  }
  if (*kind == "message") {
    const Json* message = TranscriptJSON::member(*object, "message");
    if (!message || !message->is_object()) return {};
    const std::string* role = piTranscriptParserStringValue(TranscriptJSON::member(*message, "role"));
    if (!role) return {};
    if (*role == "user") {
      auto summary = AgentActivity::shortSummary(text(TranscriptJSON::member(*message, "content")), piTranscriptParserSummaryLimit);
      if (summary.empty()) return {};
      return {AgentActivity{eid, sid, *date, events::PromptSubmitted{std::move(summary)}}};
    }
    if (*role == "assistant") return assistantActivities(*message, eid, sid, *date, state);
    if (*role == "toolResult") return resultActivities(*message, sid, *date, state);
  }
  return {};
}

// Tool calls come first in the result, in content order, and the end of the turn last.
std::vector<AgentActivity> PiTranscriptParser::assistantActivities(const Json& message, const std::string& entryID,
                                                                   const std::string& sessionID, Time timestamp,
                                                                   TranscriptState& state) const {
  // The call itself is reported now; its milestones wait for its result.
  static const ToolCatalog noMilestones;
  std::vector<AgentActivity> result;
  if (const Json* content = TranscriptJSON::member(message, "content"); content && content->is_array()) {
    for (const auto& block : *content) {
      if (!piTranscriptParserIsString(TranscriptJSON::member(block, "type"), "toolCall")) continue;
      auto name = TranscriptJSON::string(TranscriptJSON::member(block, "name"));
      auto callID = TranscriptJSON::string(TranscriptJSON::member(block, "id"));
      if (!name || !callID) continue;
      const Json* arguments = TranscriptJSON::member(block, "arguments");
      std::optional<std::string> detail;
      if (arguments && arguments->is_object()) {
        // The order of the keys decides: arguments holding both "pattern" and "path" are described
        // by "path".
        for (const auto key : describingKeys) {
          if ((detail = TranscriptJSON::string(TranscriptJSON::member(*arguments, key)))) break;
        }
      }
      ToolInvocation invocation{AgentKind::pi, std::move(*name), std::move(detail)};
      std::string id = entryID + ":" + *callID;
      auto& pending = state.pendingMilestones;
      // A call ID that appears again replaces the earlier wait, even when the new call has no
      // milestones, so one result can never release those of the older call.
      std::erase_if(pending, [&](const PendingMilestones& each) { return each.callID == *callID; });
      if (auto milestones = MilestoneDetector::milestones(invocation, catalog_); !milestones.empty()) {
        if (pending.size() >= Limits::standard.pendingCalls) {
          // Makes room for one more: with 64 waiting, the first is erased and 63 stay, so the push
          // below brings the list back to 64.
          pending.erase(pending.begin(), pending.end() - static_cast<std::ptrdiff_t>(Limits::standard.pendingCalls - 1));
        }
        pending.push_back(PendingMilestones{std::move(*callID), id, std::move(milestones)});
      }
      activitiesForToolUse(std::move(invocation), std::move(id), sessionID, timestamp, std::nullopt, noMilestones,
                           result);
    }
  }
  const std::string* stopReason = piTranscriptParserStringValue(TranscriptJSON::member(message, "stopReason"));
  // The bare entry ID is free for the end of the turn because each tool call adds its call ID to
  // it. A missing or unlisted stop reason leaves the turn open.
  if (stopReason && endOfTurnStopReasons().contains(*stopReason)) {
    result.push_back(AgentActivity{entryID, sessionID, timestamp, events::TurnCompleted{}});
  }
  return result;
}

std::vector<AgentActivity> PiTranscriptParser::resultActivities(const Json& message, const std::string& sessionID,
                                                                Time timestamp, TranscriptState& state) {
  const auto callID = TranscriptJSON::string(TranscriptJSON::member(message, "toolCallId"));
  if (!callID) return {};
  auto& pending = state.pendingMilestones;
  const auto waiting = std::find_if(pending.begin(), pending.end(),
                                    [&](const PendingMilestones& each) { return each.callID == *callID; });
  if (waiting == pending.end()) return {};
  // Moved out before the erase, which invalidates the iterator. The entry goes whatever the
  // outcome, so a failed call's milestones are dropped and a second result for the same call finds
  // nothing.
  const PendingMilestones released = std::move(*waiting);
  pending.erase(waiting);
  // Only a result that says plainly it is no error counts.
  const Json* isError = TranscriptJSON::member(message, "isError");
  if (!isError || !isError->is_boolean() || isError->get<bool>()) return {};
  std::vector<AgentActivity> result;
  appendMilestoneActivities(released.milestones, released.toolUseID, sessionID, timestamp, result);
  return result;
}

std::string PiTranscriptParser::text(const Json* content) {
  if (const std::string* plain = piTranscriptParserStringValue(content)) return *plain;
  std::string result;
  if (!content || !content->is_array()) return result;
  size_t parts = 0;
  for (const auto& block : *content) {
    if (!piTranscriptParserIsString(TranscriptJSON::member(block, "type"), "text")) continue;
    const std::string* part = piTranscriptParserStringValue(TranscriptJSON::member(block, "text"));
    if (!part) continue;
    // Counts parts rather than testing for an empty result, so an empty first block still gets its
    // separator: "" and "a" give " a".
    if (parts++ > 0) result += ' ';
    result += *part;
  }
  return result;
}

}  // namespace vessamire
