// The transcript parser of Claude Code: each line of a session's (or a
// sub-agent's) JSONL transcript becomes the session's start and title, the
// user's prompts, tool uses with their milestones, questions and plans that
// wait for the user and their answers, ends of turns, and sub-agent phases.
// A pure function of the line, the file's state and the tool catalogue; it
// keeps one reusable JSON reader, so one parser serves one thread.
//
//   TranscriptListener listener(ClaudeCodeTranscriptParser::defaultRoot(env, home),
//                               std::make_unique<ClaudeCodeTranscriptParser>(ToolCatalog::standard()),
//                               recentWindow);
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"
#include "Listeners/TranscriptParser.h"
#include "Sessions/ToolCatalog.h"

namespace vessamire {

class ClaudeCodeTranscriptParser : public TranscriptParser {
 public:
  static constexpr std::string_view sessionIDPrefix = "claude-code:";
  // The name of a compaction run's transcript in a "subagents" folder begins so.
  static constexpr std::string_view compactionTranscriptPrefix = "agent-acompact-";

  explicit ClaudeCodeTranscriptParser(ToolCatalog catalog);
  ~ClaudeCodeTranscriptParser() override;
  ClaudeCodeTranscriptParser(const ClaudeCodeTranscriptParser&) = delete;
  ClaudeCodeTranscriptParser& operator=(const ClaudeCodeTranscriptParser&) = delete;

  const ToolCatalog& catalog() const { return catalog_; }

  // Files whose extension is exactly "jsonl", except the transcripts of
  // compaction runs ("subagents/agent-acompact-<id>.jsonl").
  bool isTranscript(const std::string& path) const override;
  std::vector<AgentActivity> activities(LineText line, std::uint64_t offset, TranscriptState& state) override;
  // Writes the line's activities straight into `out`.
  void appendActivities(LineText line, std::uint64_t offset, TranscriptState& state,
                        std::vector<AgentActivity>& out) override;
  // For "subagents/agent-x.jsonl" the side file "subagents/agent-x.meta.json".
  std::optional<std::string> metadataFile(const std::string& path) const override;
  // The side file's "description", else its "agentType", shortened to 60
  // characters, as the sub-agent's label.
  void apply(std::string_view metadata, TranscriptState& state) const override;

  // "projects" in CLAUDE_CONFIG_DIR when set and not empty, else in ~/.claude.
  static std::string defaultRoot(const Environment& environment, const std::string& home);

  // Tools that wait for the user, with the reason shown.
  static const std::map<std::string, std::string, std::less<>>& waitingTools();
  // Tools whose summary is fixed, whatever their input.
  static const std::map<std::string, std::string, std::less<>>& toolSummaries();
  static const std::set<std::string, std::less<>>& endOfTurnStopReasons();

  struct Limits {
    std::size_t promptSummary = 120;
    std::size_t subAgentLabel = 60;
    static const Limits standard;
  };

 private:
  struct Reader;

  ToolCatalog catalog_;
  std::unique_ptr<Reader> reader_;
};

}  // namespace vessamire
