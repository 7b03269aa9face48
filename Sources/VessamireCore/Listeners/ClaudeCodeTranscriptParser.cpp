/*
 * Turns Claude Code transcript lines into agent activities. Each line is read into a reused entry,
 * then a short-lived pass interprets it against the file's state and appends to the caller's
 * vector. That state carries what one line cannot know: the session id, whether the session was
 * announced, its title, the questions still open and the sub-agent's last phase. Lines of a file
 * must therefore arrive in order. Main-session lines and sidechain lines take separate paths after
 * the shared steps, and both report tool uses through the same code.
 */
#include "Listeners/ClaudeCodeTranscriptParser.h"

#include <algorithm>
#include <initializer_list>

#include "Foundation/JsonCoding.h"
#include "Foundation/Text.h"
#include "Listeners/ClaudeCodeLine.h"
#include "Listeners/TranscriptJSON.h"
#include "Listeners/TranscriptListener.h"
#include "Sessions/MilestoneDetector.h"

namespace vessamire {

// Kept across lines so that their storage is reused. The entry's text views end with the next
// read, so one line must be interpreted completely before another is read.
struct ClaudeCodeTranscriptParser::Reader {
  claudeCode::LineReader lines;
  claudeCode::TranscriptLine entry;  // reused from line to line
};

// Defined here because a class is still incomplete inside its own body and cannot hold an
// initialised constant of its own type there.
const ClaudeCodeTranscriptParser::Limits ClaudeCodeTranscriptParser::Limits::standard{};

// The transparent comparison lets a tool name be looked up as a string view, without building a
// string for it.
const std::map<std::string, std::string, std::less<>>& ClaudeCodeTranscriptParser::waitingTools() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"AskUserQuestion", "Question for you"},
      {"ExitPlanMode", "Plan ready for review"},
  };
  return table;
}

// A tool listed here hands its fixed summary to the activity builder; for other tools the builder
// gets none.
const std::map<std::string, std::string, std::less<>>& ClaudeCodeTranscriptParser::toolSummaries() {
  static const std::map<std::string, std::string, std::less<>> table = {{"StructuredOutput", "Gave its answer"}};
  return table;
}

// Shared by the main session, where these reasons complete the turn, and by sub-agent lines, where
// they mean the sub-agent has finished.
const std::set<std::string, std::less<>>& ClaudeCodeTranscriptParser::endOfTurnStopReasons() {
  static const std::set<std::string, std::less<>> reasons = {"end_turn", "stop_sequence"};
  return reasons;
}

ClaudeCodeTranscriptParser::ClaudeCodeTranscriptParser(ToolCatalog catalog)
    : catalog_(std::move(catalog)), reader_(std::make_unique<Reader>()) {}

// Defined where Reader is complete, as the unique_ptr needs when it deletes it.
ClaudeCodeTranscriptParser::~ClaudeCodeTranscriptParser() = default;

bool ClaudeCodeTranscriptParser::isTranscript(const std::string& path) const {
  if (!hasPathExtension(path, "jsonl")) return false;
  // Claude Code writes each compaction run as a sub-agent transcript: its
  // lines describe no sub-agent of the user's, and no run of it ever hands
  // back, so following it would show a sub-agent that never finishes.
  const std::string_view name = fileName(path);
  if (name.starts_with(compactionTranscriptPrefix)) {
    // The directory keeps its trailing separator, because exactly the file name's length is cut
    // off the end.
    const std::string_view directory = std::string_view(path).substr(0, path.size() - name.size());
    if (fileName(directory) == "subagents") return false;
  }
  return true;
}

std::optional<std::string> ClaudeCodeTranscriptParser::metadataFile(const std::string& path) const {
  // Both the "agent-" name and the "subagents" folder are required, so a main session's transcript
  // has no side file.
  const std::string_view name = fileName(path);
  if (!name.starts_with("agent-")) return std::nullopt;
  const std::string_view directory = std::string_view(path).substr(0, path.size() - name.size());
  if (fileName(directory) != "subagents") return std::nullopt;
  const auto dot = name.find_last_of('.');
  const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  // The directory still ends in its separator, so the pieces join directly:
  // "p/subagents/agent-x.jsonl" gives "p/subagents/" + "agent-x" + ".meta.json".
  return std::string(directory) + std::string(stem) + ".meta.json";
}

void ClaudeCodeTranscriptParser::apply(std::string_view metadata, TranscriptState& state) const {
  const auto object = TranscriptJSON::object(metadata);
  if (!object) return;
  // Metadata that is no object, or has neither text, leaves the label as it was. A label that
  // shortens to nothing clears it instead.
  auto label = TranscriptJSON::string(TranscriptJSON::member(*object, "description"));
  if (!label) label = TranscriptJSON::string(TranscriptJSON::member(*object, "agentType"));
  if (!label) return;
  std::string shortened = AgentActivity::shortSummary(*label, static_cast<long>(Limits::standard.subAgentLabel));
  state.subAgentLabel = shortened.empty() ? std::nullopt : std::optional<std::string>(std::move(shortened));
}

std::string ClaudeCodeTranscriptParser::defaultRoot(const Environment& environment, const std::string& home) {
  return *TranscriptListener::defaultRoot(AgentKind::claudeCode, environment, home);
}

namespace {

using claudeCode::ContentBlock;
using claudeCode::ContentKind;
using claudeCode::TranscriptLine;

// Folds an empty text into an absent one, so callers need a single test for both.
std::optional<std::string_view> claudeCodeTranscriptParserNonEmpty(const std::optional<std::string_view>& text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// Every "<...>" (at least one character between the brackets) becomes one space.
std::string withoutTags(std::string_view text) {
  // Works left to right: "a<b>c" gives "a c". For "a<>b" the "<" is copied and the search resumes
  // at ">", so the text stays "a<>b". A "<" with no ">" after it ends the search, and the rest is
  // copied unchanged.
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('<', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos) break;
    if (close == open + 1) {
      out.append(text.substr(at, open + 1 - at));
      at = open + 1;
      continue;
    }
    out.append(text.substr(at, open - at));
    out += ' ';
    at = close + 1;
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

// An unset type compares unequal to the text, so it needs no test of its own.
bool isToolUse(const ContentBlock& block) { return block.isObject && block.type == "tool_use"; }

// The phase a sub-agent line reports, given the last one stored.
std::optional<SubAgent::Phase> subAgentPhase(std::string_view type, const TranscriptLine& line,
                                             std::optional<SubAgent::Phase> current) {
  // The order of the tests decides. A handback finishes the sub-agent even beside other tool uses;
  // any other named tool use means work goes on, whatever the stop reason says; only then do the
  // stop reason and the reply text count.
  if (type == "assistant") {
    bool namedToolUse = false;
    for (const auto& block : line.blocks) {
      if (!isToolUse(block) || !claudeCodeTranscriptParserNonEmpty(block.name)) continue;
      if (*block.name == "SubagentHandback") return SubAgent::Phase::finished;
      namedToolUse = true;
    }
    if (namedToolUse) return SubAgent::Phase::working;
    if (line.stopReason && ClaudeCodeTranscriptParser::endOfTurnStopReasons().contains(*line.stopReason)) {
      return SubAgent::Phase::finished;
    }
    const bool replied = std::any_of(line.blocks.begin(), line.blocks.end(), [](const ContentBlock& block) {
      return block.isObject && block.type == "text" && claudeCodeTranscriptParserNonEmpty(block.text);
    });
    return replied ? SubAgent::Phase::replied : SubAgent::Phase::working;
  }
  if (type == "user") {
    if (line.isMeta == true) return std::nullopt;
    const bool hasResult = std::any_of(line.blocks.begin(), line.blocks.end(), [](const ContentBlock& block) {
      return block.isObject && block.type == "tool_result";
    });
    // A result that arrives after the finish, such as the handback's own, must not set the
    // sub-agent back to working. A user line without a result does, since it gives new work.
    if (hasResult && current == SubAgent::Phase::finished) return std::nullopt;
    return SubAgent::Phase::working;
  }
  return std::nullopt;
}

// One line's interpretation: the steps share the line, its ids and the output.
class LinePass {
 public:
  // The pass appends to `out` and leaves what it already holds untouched.
  LinePass(const TranscriptLine& line, std::uint64_t offset, TranscriptState& state, const ToolCatalog& catalog,
           claudeCode::LineReader& reader, std::vector<AgentActivity>& out)
      : line_(line), offset_(offset), state_(state), catalog_(catalog), reader_(reader), out_(out) {}

  void run() {
    // Without a type or a session id the line is dropped before it touches the state.
    if (!line_.type) return;
    const auto sessionID = claudeCodeTranscriptParserNonEmpty(line_.sessionID);
    if (!sessionID) return;
    // Every line of a file names the same session: its id is built once.
    const std::string_view prefix = ClaudeCodeTranscriptParser::sessionIDPrefix;
    // Equal length, prefix and ending together prove the stored id equal without building a
    // string: for "abc" it must be 12 + 3 characters long, begin with "claude-code:" and end with
    // "abc".
    const std::optional<std::string>& stored = state_.sessionID;
    if (!stored || stored->size() != prefix.size() + sessionID->size() || !stored->starts_with(prefix) ||
        !stored->ends_with(*sessionID)) {
      state_.sessionID = std::string(prefix) + std::string(*sessionID);
    }
    // Points into the state, so the stored session id must not be replaced during the rest of the
    // pass.
    sid_ = &*state_.sessionID;
    // Only ever set, never cleared: one sidechain line marks the whole file, and no session start
    // is announced from it afterwards.
    if (line_.isSidechain == true) state_.isSidechain = true;
    if (line_.timestamp) date_ = parseISO8601(*line_.timestamp);
    // Keeps the latest time seen, so a line with an older timestamp does not move it back.
    if (date_) state_.lastTimestamp = state_.lastTimestamp ? std::max(*state_.lastTimestamp, *date_) : *date_;

    const std::string_view type = *line_.type;
    // Handled before the check below, so a title line needs neither a timestamp nor the sidechain
    // flag.
    if (type == "custom-title" || type == "ai-title") {
      title(type == "custom-title");
      return;
    }
    // From here on the date is set; the tool-use step dereferences it without a test.
    if (!date_ || !line_.isSidechain) return;
    const bool sidechain = *line_.isSidechain;
    // Announces the session before the line's own activities, so its start precedes its first
    // prompt or tool use.
    if (!sidechain && !state_.isSidechain && !state_.isAnnounced) start();

    // A sub-agent's tool uses are reported without questions, followed by its phase. User and
    // system lines of a sidechain never reach the main session's steps, so they complete no turn
    // and submit no prompt.
    if (sidechain) {
      if (type == "assistant") toolUses(false);
      subAgent(type);
    } else if (type == "user") {
      user();
    } else if (type == "assistant") {
      // The tool uses are taken first because a line that holds one does not end the turn, even
      // with a stop reason that otherwise would.
      const bool tookToolUse = toolUses(true);
      if (!tookToolUse && endsTurn()) emit(lineID(), events::TurnCompleted{});
    } else if (type == "system") {
      if (line_.subtype == "turn_duration") emit(lineID(), events::TurnCompleted{});
    }
  }

 private:
  // The line's own date is used unless the caller gives one; titles do, as their line may have no
  // timestamp.
  void emit(std::string id, AgentEvent event, std::optional<Time> at = std::nullopt) {
    out_.emplace_back(std::move(id), sid(), at.value_or(date_.value_or(0)), std::move(event));
  }

  const std::string& sid() const { return *sid_; }

  // The session id followed by `parts`, built in one piece.
  std::string idWith(std::initializer_list<std::string_view> parts) const {
    // Adds up the sizes first, so the string is allocated once. The parts are views and must
    // outlive the call.
    std::size_t size = sid().size();
    for (const std::string_view part : parts) size += part.size();
    std::string out;
    out.reserve(size);
    out += sid();
    for (const std::string_view part : parts) out += part;
    return out;
  }

  // The line's own id: its "uuid", else its offset.
  std::string lineID() const {
    const auto uuid = claudeCodeTranscriptParserNonEmpty(line_.uuid);
    return uuid ? idWith({":", *uuid}) : idWith({":", atOffset()});
  }

  void title(bool isCustom) {
    const auto text = claudeCodeTranscriptParserNonEmpty(isCustom ? line_.customTitle : line_.aiTitle);
    if (!text) return;
    if (!isCustom && state_.titleIsCustom) return;  // a generated title never replaces the user's
    if (state_.title && *state_.title == *text) return;
    state_.title = std::string(*text);
    state_.titleIsCustom = isCustom;
    // Before the announcement the title is merely stored, and start() sends it along. Afterwards a
    // second SessionStarted carries it, dated by the latest time seen.
    if (state_.isAnnounced && !state_.isSidechain && state_.lastTimestamp) {
      emit(idWith({":title", atOffset()}),
           events::SessionStarted{AgentKind::claudeCode, state_.workingDirectory, state_.title}, state_.lastTimestamp);
    }
  }

  void start() {
    const auto cwd = claudeCodeTranscriptParserNonEmpty(line_.cwd);
    // A first line without a directory clears the stored one. The announced flag set next keeps
    // this from running again for the same state.
    state_.workingDirectory = cwd ? std::optional<std::string>(std::string(*cwd)) : std::nullopt;
    state_.isAnnounced = true;
    emit(idWith({":start", atOffset()}),
         events::SessionStarted{AgentKind::claudeCode, state_.workingDirectory, state_.title});
  }

  bool endsTurn() const {
    return line_.stopReason && ClaudeCodeTranscriptParser::endOfTurnStopReasons().contains(*line_.stopReason);
  }

  // The tool uses of an assistant line; questions only when `withQuestions`.
  // Whether any tool-use block was taken.
  bool toolUses(bool withQuestions) {
    bool took = false;
    for (std::size_t index = 0; index < line_.blocks.size(); ++index) {
      const ContentBlock& block = line_.blocks[index];
      const auto name = claudeCodeTranscriptParserNonEmpty(block.name);
      const auto id = claudeCodeTranscriptParserNonEmpty(block.id);
      // Skipped blocks still advance the index, since blockInput() counts positions in the whole
      // content array.
      if (!isToolUse(block) || !name || !id) continue;
      took = true;
      const auto& summaries = ClaudeCodeTranscriptParser::toolSummaries();
      const auto summary = summaries.find(*name);
      // The tool's own activity comes first and carries the tool use's id.
      const std::size_t used = out_.size();
      // Appends to the shared output, which may already hold activities and may reallocate. That
      // is why the tool's own activity is remembered by index and not by reference.
      activitiesForToolUse(
          ToolInvocation{AgentKind::claudeCode, std::string(*name),
                         block.primary ? std::optional<std::string>(std::string(*block.primary)) : std::nullopt},
          idWith({":", *id}), sid(), *date_,
          summary == summaries.end() ? std::nullopt : std::optional<std::string>(summary->second), catalog_, out_);

      if (!withQuestions) continue;
      const auto& waiting = ClaudeCodeTranscriptParser::waitingTools();
      const auto reason = waiting.find(*name);
      if (reason == waiting.end()) continue;
      // Stays open until user() meets a tool result with the same id. The waiting activity's id
      // adds "#waiting" to the tool's, as in "claude-code:abc:t1#waiting".
      state_.openQuestions.insert(std::string(*id));
      emit(out_[used].id + "#waiting",
           events::WaitingForUser{reason->second, AgentQuestion::claudeCode(*name, reader_.blockInput(index))});
    }
    return took;
  }

  void user() {
    // Answers are looked for before the returns below, so a result on a line that is no prompt
    // still closes its question. The id comes from the tool use, so several answers on one line
    // stay distinct.
    for (const auto& block : line_.blocks) {
      if (!block.isObject || block.type != "tool_result") continue;
      const auto id = claudeCodeTranscriptParserNonEmpty(block.toolUseID);
      if (id && !state_.openQuestions.empty() && state_.openQuestions.erase(std::string(*id)) > 0) {
        emit(idWith({":", *id, "#answered"}), events::QuestionAnswered{});
      }
    }
    // Lines the tool wrote itself, and the summary that opens a compacted
    // conversation ("This session is being continued..."), are no prompts.
    if (line_.isMeta == true || line_.isCompactSummary == true) return;

    std::string_view prompt;
    // Declared outside the switch because the prompt may be a view into it until the end of the
    // method.
    std::string joined;
    switch (line_.contentKind) {
      case ContentKind::string:
        prompt = text::trimWhiteSpaceAndNewlines(line_.contentText);
        break;
      case ContentKind::array: {
        // Nothing at all when the message carries a tool result; else the
        // text blocks' texts joined with single spaces.
        bool first = true;
        for (const auto& block : line_.blocks) {
          if (!block.isObject) continue;
          // Drops the text already gathered as well, wherever in the array the result stands.
          if (block.type == "tool_result") return;
          if (block.type != "text" || !block.text) continue;
          if (!first) joined += ' ';
          joined += *block.text;
          first = false;
        }
        prompt = text::trimWhiteSpaceAndNewlines(joined);
        break;
      }
      case ContentKind::absent:
      case ContentKind::other:
        return;
    }
    if (prompt.empty()) return;
    // These markers are tested before tags are removed, since removal would erase those that begin
    // with "<". An interruption or local command output completes the turn; a task notification
    // counts as a prompt with no text.
    if (prompt.starts_with("[Request interrupted") || prompt.starts_with("<local-command-stdout")) {
      emit(lineID(), events::TurnCompleted{});
    } else if (prompt.starts_with("<task-notification")) {
      emit(lineID(), events::PromptSubmitted{""});
    } else {
      const long limit = static_cast<long>(ClaudeCodeTranscriptParser::Limits::standard.promptSummary);
      // Tags are removed only from a prompt that begins with one, so "is a<b> ok" keeps its
      // brackets. The stripped string is a temporary that lasts until the whole statement ends,
      // long enough for the view of it.
      emit(lineID(), events::PromptSubmitted{AgentActivity::shortSummary(
                         prompt.starts_with("<") ? std::string_view(withoutTags(prompt)) : prompt, limit)});
    }
  }

  void subAgent(std::string_view type) {
    const auto agentID = claudeCodeTranscriptParserNonEmpty(line_.agentID);
    if (!agentID) return;
    // The stored phase is an input here and is overwritten just below. A line that reports none
    // leaves it unchanged and emits nothing; a repeated phase is emitted again.
    const auto phase = subAgentPhase(type, line_, state_.subAgentPhase);
    if (!phase) return;
    state_.subAgentPhase = phase;
    const auto uuid = claudeCodeTranscriptParserNonEmpty(line_.uuid);
    // Held in a named string because the id parts below take a view of it.
    const std::string offset = uuid ? std::string() : atOffset();
    emit(idWith({":subagent:", *agentID, ":", uuid ? *uuid : std::string_view(offset)}),
         events::SubAgentUpdated{SubAgentUpdate{std::string(*agentID), state_.subAgentLabel, *phase}});
  }

  // "@" and the line's offset, written out only for the ids that need it.
  std::string atOffset() const {
    std::string text = "@";
    text += std::to_string(offset_);
    return text;
  }

  const TranscriptLine& line_;
  const std::uint64_t offset_;
  TranscriptState& state_;
  const ToolCatalog& catalog_;
  claudeCode::LineReader& reader_;
  std::vector<AgentActivity>& out_;
  const std::string* sid_ = nullptr;  // the state's session id
  // Unset when the line has no timestamp or it does not parse.
  std::optional<Time> date_;
};

}  // namespace

std::vector<AgentActivity> ClaudeCodeTranscriptParser::activities(LineText line, std::uint64_t offset,
                                                                  TranscriptState& state) {
  std::vector<AgentActivity> out;
  appendActivities(line, offset, state, out);
  return out;
}

void ClaudeCodeTranscriptParser::appendActivities(LineText line, std::uint64_t offset, TranscriptState& state,
                                                  std::vector<AgentActivity>& out) {
  // A line the reader refuses adds nothing and leaves the state unchanged.
  if (!reader_->lines.read(line, reader_->entry)) return;
  LinePass(reader_->entry, offset, state, catalog_, reader_->lines, out).run();
}

}  // namespace vessamire
