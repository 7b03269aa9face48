// Activities, instants and calendars for the counters' tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Foundation/Calendar.h"
#include "Sessions/AgentActivity.h"

namespace vessamire::statstest {

inline Time at(const char* text) {
  const auto parsed = parseISO8601(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(0);
}

inline Calendar calendar(const char* zone, const char* locale = "en_US") {
  auto named = TimeZone::named(zone);
  EXPECT_TRUE(named.hasValue()) << zone;
  return Calendar::forLocale(named ? *named : TimeZone::utc(), locale);
}

inline AgentActivity activity(std::string id, std::string session, Time timestamp, AgentEvent event) {
  return AgentActivity{std::move(id), std::move(session), timestamp, std::move(event)};
}

inline AgentActivity prompt(std::string id, std::string session, Time timestamp) {
  return activity(std::move(id), std::move(session), timestamp, events::PromptSubmitted{"go"});
}

inline AgentActivity started(std::string id, std::string session, Time timestamp,
                             std::optional<std::string> workingDirectory, AgentKind agent = AgentKind::claudeCode) {
  return activity(std::move(id), std::move(session), timestamp,
                  events::SessionStarted{agent, std::move(workingDirectory), std::nullopt});
}

}  // namespace vessamire::statstest
