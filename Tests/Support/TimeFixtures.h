// Instants, time zones and calendars named as text, for tests that check
// dates. A name that does not resolve fails the test that gave it (and
// yields the start of 1970 or UTC so the test can go on and report more).
#pragma once

#include <gtest/gtest.h>

#include "Foundation/Calendar.h"
#include "Foundation/Time.h"
#include "Foundation/TimeZone.h"

namespace vessamire::testing {

// An ISO 8601 instant such as "2024-03-10T09:30:00Z".
inline Time at(const char* text) {
  const auto parsed = parseISO8601(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(0);
}

// A zone by its IANA name.
inline TimeZone zone(const char* identifier) {
  auto named = TimeZone::named(identifier);
  EXPECT_TRUE(named.hasValue()) << identifier;
  return named ? *named : TimeZone::utc();
}

// The calendar of a locale in a named zone.
inline Calendar calendar(const char* zoneName, const char* locale = "en_US") {
  return Calendar::forLocale(zone(zoneName), locale);
}

}  // namespace vessamire::testing
