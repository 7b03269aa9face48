/*
 * Derives a sub-agent's state from its phase, its last activity and the time asked, and codes
 * sub-agents and their updates as JSON. Both time checks build on finishedAt, so a changed
 * threshold shifts them together.
 */
#include "Sessions/SubAgent.h"

#include "Foundation/JsonCoding.h"

namespace vessamire {

// With the standard thresholds and a last activity at 1000, a working agent finishes at 1600, a
// replied one at 1060 and a finished one at 1000.
Time SubAgent::finishedAt(const Thresholds& thresholds) const {
  switch (phase) {
    case Phase::working: return lastActivityAt + thresholds.quietAfter;
    case Phase::replied: return lastActivityAt + thresholds.repliedSettle;
    case Phase::finished: return lastActivityAt;
  }
  return lastActivityAt;
}

SubAgent::Status SubAgent::status(Time now, const Thresholds& thresholds) const {
  // The bound is exclusive: the replied agent above is already finished at 1060.
  return now < finishedAt(thresholds) ? Status::working : Status::finished;
}

bool SubAgent::isCurrent(Time now, const Thresholds& thresholds) const {
  // That same agent stays listed until just before 1180.
  return now < finishedAt(thresholds) + thresholds.finishedVisibleFor;
}

Json JsonCoding<SubAgentUpdate>::encode(const SubAgentUpdate& value) {
  Json object = Json::object();
  json::put(object, "id", value.id);
  json::put(object, "label", value.label);
  json::put(object, "phase", value.phase);
  return object;
}

SubAgentUpdate JsonCoding<SubAgentUpdate>::decode(const Json& value) {
  return SubAgentUpdate{json::required<std::string>(value, "id"),
                        json::optional<std::string>(value, "label"),
                        json::required<SubAgentPhase>(value, "phase")};
}

Json JsonCoding<SubAgent>::encode(const SubAgent& value) {
  Json object = Json::object();
  json::put(object, "id", value.id);
  json::put(object, "label", value.label);
  json::put(object, "phase", value.phase);
  json::put(object, "startedAt", value.startedAt);
  json::put(object, "lastActivityAt", value.lastActivityAt);
  return object;
}

SubAgent JsonCoding<SubAgent>::decode(const Json& value) {
  // Values follow the field order of SubAgent; the two times share a type, so swapping them would
  // still compile.
  return SubAgent{json::required<std::string>(value, "id"), json::optional<std::string>(value, "label"),
                  json::required<SubAgentPhase>(value, "phase"), json::required<double>(value, "startedAt"),
                  json::required<double>(value, "lastActivityAt")};
}

}  // namespace vessamire
