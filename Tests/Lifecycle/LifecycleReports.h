// Lifecycle reports as a hook would hand them over, for the lifecycle
// tests: a fresh id and the fields every report carries.
#pragma once

#include <string>
#include <utility>

#include "Lifecycle/LifecycleReport.h"

namespace vessamire::testing {

inline LifecycleReport lifecycleReport(std::string session, LifecycleEvent event, Time observedAt, AgentKind agent,
                                       std::string directory) {
  LifecycleReport value;
  value.id = UUID::random();
  value.agent = agent;
  value.nativeSessionID = std::move(session);
  value.workingDirectory = std::move(directory);
  value.event = event;
  value.observedAt = observedAt;
  return value;
}

}  // namespace vessamire::testing
