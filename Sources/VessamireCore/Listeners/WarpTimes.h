// The two time formats of Warp's database: its stored date-time texts
// ("2025-01-15 10:23:45.123456", "2025-01-15T10:23:45Z", with an optional
// "+hh:mm" or "-hh:mm" offset) and the text the listener compares them
// with in SQL ("2025-01-15 10:23:45", always UTC).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"

namespace vessamire::warpTimes {

// A stored time: date and time separated by spaces or "T"; year, month and
// day joined by "-"; hour, minute and seconds (fraction allowed, below 61)
// joined by ":"; then nothing (UTC), "Z", or an offset "+hh:mm", "-hh:mm",
// "+hhmm" or "+hh" that is subtracted to give UTC. None for any other text,
// for out-of-range fields (month 13, 30 February, hour 24, minute 60) and for
// a time at or before 1970-01-01 00:00:00 UTC in whole seconds.
std::optional<Time> date(std::string_view text);

// "%04d-%02d-%02d %02d:%02d:%02d" of the time rounded down to whole seconds,
// in UTC. A time that is not finite or beyond a 64-bit second count gives
// the empty text, which sorts before every stored time.
std::string text(Time time);

}  // namespace vessamire::warpTimes
