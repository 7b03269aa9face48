// The transcript parser for pi session files: a header line that opens the
// session, session-info lines that name it, and the user's and assistant's
// message lines. Turns each line into the session's start and title, the
// user's prompts, the assistant's tool calls with their milestones, and ends
// of turns. Pure: no I/O; a line it cannot use gives no activities.
//
// A tool call is reported with its assistant message; its milestones (a
// push, a pull request) wait in the file's state for the call's result
// message and count only when that result is not an error, at the result's
// time.
//
//   PiTranscriptParser parser(ToolCatalog::standard());
//   auto activities = parser.activities(line, offset, state);
#pragma once

#include <array>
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

class PiTranscriptParser final : public TranscriptParser {
 public:
  static constexpr std::string_view sessionIDPrefix = "pi:";
  // A shell command in the standard catalogue.
  static constexpr std::string_view shellToolName = "bash";
  // The tool-call argument that describes a call, first present wins.
  static constexpr std::array<std::string_view, 3> describingKeys = {"command", "path", "pattern"};
  // Stop reasons of an assistant message that end the turn.
  static const std::set<std::string, std::less<>>& endOfTurnStopReasons();

  struct Limits {
    // Calls whose milestones wait for a result; beyond it the oldest is
    // forgotten (a result that far behind is not coming).
    size_t pendingCalls = 64;
    static const Limits standard;
  };

  explicit PiTranscriptParser(ToolCatalog catalog);

  const ToolCatalog& catalog() const { return catalog_; }

  // Files with the extension "jsonl".
  bool isTranscript(const std::string& path) const override;
  std::vector<AgentActivity> activities(LineText line, std::uint64_t offset, TranscriptState& state) override;

 private:
  std::vector<AgentActivity> assistantActivities(const Json& message, const std::string& entryID,
                                                 const std::string& sessionID, Time timestamp,
                                                 TranscriptState& state) const;
  // The milestones a call's result releases: those waiting for the call, when it succeeded.
  static std::vector<AgentActivity> resultActivities(const Json& message, const std::string& sessionID,
                                                     Time timestamp, TranscriptState& state);
  // The plain text of a message's content: a string as it is; the "text"
  // blocks of an array joined with single spaces; "" for anything else.
  static std::string text(const Json* content);

  ToolCatalog catalog_;
  // Tool results carry most of a session's bytes and give nothing: those
  // lines are recognised without a full parse.
  JsonLineScreen screen_{"type", "message", "role"};
};

}  // namespace vessamire
