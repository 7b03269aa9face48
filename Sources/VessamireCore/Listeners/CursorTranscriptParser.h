// The line parser of Cursor's agent transcripts. Cursor's lines carry no
// time, so the parser keeps a clock per file: the time written in a user
// prompt's "<timestamp>" element, moved forward by the time the listener
// says a line was written; lines before the first prompt time give nothing.
// Emits the conversation's start, prompts, tool uses with their milestones
// and ends of turns. A sub-agent's file only adds its tool uses to the
// conversation's session. Pure: no I/O; bad lines give no activities.
//
//   CursorTranscriptParser parser(ToolCatalog::standard());
//   auto thread = CursorTranscriptParser::Thread::of(file, transcriptsDirectory);
//   auto activities = parser.activities(line, offset, *thread, writtenBy, state);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Listeners/TranscriptState.h"
#include "Sessions/AgentActivity.h"
#include "Sessions/ToolCatalog.h"

namespace vessamire {

class CursorTranscriptParser {
 public:
  static constexpr std::string_view sessionIDPrefix = "cursor:";
  // The tool input that describes a tool use, first present wins.
  static constexpr std::array<std::string_view, 8> describingKeys = {
      "command", "search_term", "url", "path", "pattern", "glob_pattern", "toolName", "description"};
  // Three-letter month abbreviations (lower case) to month numbers.
  static const std::map<std::string, unsigned, std::less<>>& months();
  // The prompt time's pattern (ICU syntax): month, day, year, hour, minute,
  // AM/PM letter, zone sign, zone hours, zone minutes.
  static constexpr std::string_view stampPattern =
      "([A-Za-z]{3})[a-z]*\\.?\\s+(\\d{1,2}),\\s+(\\d{4}),?\\s+(\\d{1,2}):(\\d{2})(?:\\s*([AaPp])\\.?[Mm]\\.?)?"
      "\\s*\\((?:UTC|GMT)(?:([+-])(\\d{1,2})(?::?(\\d{2}))?)?\\)";

  // The conversation a transcript belongs to, and its sub-agent (none for
  // the conversation's own transcript).
  struct Thread {
    std::string conversationID;
    std::optional<std::string> subagentID;

    // Below the transcripts directory: "<c>/<c>.jsonl" is {c, none} and
    // "<c>/subagents/<s>.jsonl" is {c, s}; any other path gives none.
    // Both paths are standardised ("." and ".." resolved) first.
    static std::optional<Thread> of(const std::string& file, const std::string& transcriptsDirectory);

    bool operator==(const Thread&) const = default;
  };

  explicit CursorTranscriptParser(ToolCatalog catalog);

  const ToolCatalog& catalog() const { return catalog_; }

  // The activities of one line at byte `offset`; `writtenBy` is when the
  // line was written, if known. Never fails.
  std::vector<AgentActivity> activities(std::string_view line, std::uint64_t offset, const Thread& thread,
                                        std::optional<Time> writtenBy, TranscriptState& state) const;

  // The moment written in a prompt's first "<timestamp>" element, such as
  // "Tuesday, Mar 4, 2025, 3:05 PM (UTC+1)"; none when there is none, when
  // it stands after the "<user_query>", or when it names an impossible
  // date, hour, minute or zone offset. Linear in the text's length.
  static std::optional<Time> promptTimestamp(std::string_view text);
  // What the user asked: the "<user_query>" element's text, else the whole
  // text unless it begins with "<" (then ""), white space collapsed and
  // shortened to 120 characters.
  static std::string promptSummary(std::string_view text);

 private:
  ToolCatalog catalog_;
};

}  // namespace vessamire
