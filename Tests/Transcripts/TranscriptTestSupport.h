// Helpers shared by the transcript tests: one-line renderings of
// activities that tests compare word for word, and JSON line builders.
#pragma once

#include <string>
#include <vector>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "Foundation/Time.h"
#include "Sessions/AgentActivity.h"

namespace vessamire::testing {

// "<id> <sessionID> <event as JSON>".
inline std::string describe(const AgentActivity& activity) {
  return activity.id + " " + activity.sessionID + " " + json::write(JsonCoding<AgentEvent>::encode(activity.event));
}

inline std::vector<std::string> describe(const std::vector<AgentActivity>& activities) {
  std::vector<std::string> lines;
  for (const auto& activity : activities) lines.push_back(describe(activity));
  return lines;
}

inline Time at(std::string_view iso) { return *parseISO8601(iso); }

inline std::string line(const Json& object) { return json::write(object); }

}  // namespace vessamire::testing
