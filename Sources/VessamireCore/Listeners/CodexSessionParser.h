// The transcript parser for Codex rollout files: one file per thread, whose
// header line names the thread and, for a sub-agent, its parent session.
// Turns each line into the session's start and working directory, prompts,
// command executions, web searches, MCP tool calls and file changes with
// their milestones, questions for the user and their answers, ends of turns
// and sub-agent phases. Pure: no I/O; a line it cannot use gives no activities.
//
// Activity ids begin with "codex:" and the file's own thread id, while the
// activities' `sessionID` is "codex:" and the parent session's id for a
// sub-agent thread: read the session from `sessionID`, never from an id.
//
//   CodexSessionParser parser(ToolCatalog::standard());
//   auto activities = parser.activities(line, offset, state);
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Json.h"
#include "Listeners/JsonLineScreen.h"
#include "Listeners/TranscriptParser.h"
#include "Sessions/ToolCatalog.h"

namespace vessamire {

class CodexSessionParser final : public TranscriptParser {
 public:
  static constexpr std::string_view sessionIDPrefix = "codex:";
  // The tool name of a command execution; a shell command in the standard catalogue.
  static constexpr std::string_view shellToolName = "CommandExecution";
  // Web research in the standard catalogue.
  static constexpr std::string_view webSearchToolName = "web.search";
  // The options with which a shell runs its next argument as a script.
  static const std::set<std::string, std::less<>>& commandStringFlags();

  explicit CodexSessionParser(ToolCatalog catalog);

  const ToolCatalog& catalog() const { return catalog_; }

  // Files named "rollout-…" with the extension "jsonl".
  bool isTranscript(const std::string& path) const override;
  std::vector<AgentActivity> activities(LineText line, std::uint64_t offset, TranscriptState& state) override;

  // The arguments as one shell command line: an argument made only of ASCII
  // letters, digits and _ - . / = : @ % + , stays as it is; any other
  // (including the empty one) is single-quoted, inner quotes as '\''.
  // Joined with single spaces; no arguments give "".
  static std::string commandLine(const std::vector<std::string>& arguments);

 private:
  std::vector<AgentActivity> itemActivities(const Json& item, const std::string& id,
                                            const std::string& sessionID, Time timestamp,
                                            const TranscriptState& state) const;

  ToolCatalog catalog_;
  // Most of a rollout's bytes are in lines that give nothing (tool outputs,
  // reasoning, token counts): those are recognised without a full parse.
  JsonLineScreen screen_{"type", "payload", "type"};
};

}  // namespace vessamire
