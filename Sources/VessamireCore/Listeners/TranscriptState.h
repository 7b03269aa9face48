// The parse state kept per transcript file, between its lines and between
// polls. Which fields a parser uses is the parser's business; the listener
// frame reads and writes only `hasMetadata`.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Sessions/AgentKind.h"
#include "Sessions/SubAgent.h"

namespace vessamire {

// The milestones of one tool call whose outcome is not known yet: they
// count only once the transcript says the call succeeded.
struct PendingMilestones {
  std::string callID;     // the agent's own id of the call, as its result names it
  std::string toolUseID;  // the id of the call's toolUsed activity
  std::vector<Milestone> milestones;
  bool operator==(const PendingMilestones&) const = default;
};

struct TranscriptState {
  std::optional<std::string> sessionID;  // with the parser's prefix
  std::optional<std::string> threadID;   // the agent's own thread id, where transcripts carry one
  bool isSidechain = false;              // the file belongs to a sub-agent
  bool isAnnounced = false;              // the sessionStarted activity was emitted
  std::optional<std::string> workingDirectory;
  std::optional<std::string> title;
  bool titleIsCustom = false;            // set by the user, not generated
  std::optional<Time> lastTimestamp;     // the latest line timestamp seen
  std::optional<std::string> subAgentLabel;
  std::optional<SubAgent::Phase> subAgentPhase;
  bool hasMetadata = false;              // the side file was read and applied
  std::set<std::string> openQuestions;   // tool-use ids that asked and have no answer yet
  std::vector<PendingMilestones> pendingMilestones;  // oldest first; the parser bounds the count

  bool operator==(const TranscriptState&) const = default;
};

}  // namespace vessamire
