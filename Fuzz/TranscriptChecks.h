// What every transcript parser's activities must hold, whatever the line:
// finite times (JSON cannot hold others), ids and sessions present, and
// events that encode to JSON which reads back.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "FuzzSupport.h"
#include "Listeners/TranscriptParser.h"
#include "Sessions/AgentActivity.h"
#include <nlohmann/json.hpp>

namespace vessamire::fuzz {

inline void checkActivities(const std::vector<AgentActivity>& activities) {
  for (const auto& activity : activities) {
    check(std::isfinite(activity.timestamp), "activity time is finite");
    check(!activity.sessionID.empty(), "activity has a session");
    const std::string written = json::write(JsonCoding<AgentEvent>::encode(activity.event));
    check(json::parse(written).has_value(), "activity event writes readable JSON");
  }
}

// Hands `parser` the lines in order, as one file read from its start, and
// checks each line's activities.
inline void checkEachLine(TranscriptParser& parser, const std::vector<std::string_view>& lines, TranscriptState& state) {
  std::uint64_t offset = 0;
  for (const auto line : lines) {
    checkActivities(parser.activities(std::string(line), offset, state));
    offset += line.size() + 1;
  }
}

}  // namespace vessamire::fuzz
