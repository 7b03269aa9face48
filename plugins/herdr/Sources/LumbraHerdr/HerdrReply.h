// Herdr's reply as the bridge reads it: a JSON object whose "error" (code
// and message) wins over its "result"; of the result only the session
// snapshot's panes and a single focused pane are read, other keys are
// ignored. Any bytes are accepted: invalid UTF-8 is read as U+FFFD, and
// anything that is not such an object reads as an unreadable response.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BridgeError.h"

namespace vessamire::herdr {

struct HerdrPane {
  struct AgentSession {
    std::string agent;
    std::string value;  // the agent's native session id
  };
  std::string paneID;
  std::string terminalID;
  std::optional<AgentSession> agentSession;
};

struct HerdrResult {
  std::optional<std::vector<HerdrPane>> snapshotPanes;  // "snapshot" present
  std::optional<HerdrPane> pane;
};

// Reads a whole reply: Herdr's error, "invalid_response" when the bytes do
// not decode or hold no result, else the result.
Attempt<HerdrResult> readHerdrReply(std::string_view bytes);

// Herdr's own error object ({"error": {"code": …, "message": …}} with both
// strings) when the bytes hold one, whatever else they hold; none otherwise.
std::optional<BridgeError> herdrErrorIn(std::string_view bytes);

// Invalid bytes become U+FFFD, one per maximal invalid subsequence.
std::string repairUTF8(std::string_view text);

}  // namespace vessamire::herdr
