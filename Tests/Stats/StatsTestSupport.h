// Activities, instants and calendars for the counters' tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Foundation/Calendar.h"
#include "Sessions/AgentActivity.h"
#include "TimeFixtures.h"

namespace vessamire::statstest {

using testing::at;
using testing::calendar;

// Takes the strings and the event by value and moves them into the aggregate. The initializers are
// positional, so their order must match the fields of AgentActivity.
inline AgentActivity activity(std::string id, std::string session, Time timestamp, AgentEvent event) {
  return AgentActivity{std::move(id), std::move(session), timestamp, std::move(event)};
}

inline AgentActivity prompt(std::string id, std::string session, Time timestamp) {
  return activity(std::move(id), std::move(session), timestamp, events::PromptSubmitted{"go"});
}

// The agent defaults to claudeCode, but the working directory has no default, so a caller must
// pass a path or nullopt. The last field of SessionStarted stays empty.
inline AgentActivity started(std::string id, std::string session, Time timestamp,
                             std::optional<std::string> workingDirectory, AgentKind agent = AgentKind::claudeCode) {
  return activity(std::move(id), std::move(session), timestamp,
                  events::SessionStarted{agent, std::move(workingDirectory), std::nullopt});
}

}  // namespace vessamire::statstest
