// Locale formatting of local fields: month and weekday names, the locale's
// order of fields and its digits, all from ICU. The fields come already local
// (from TimeZone), so ICU is given no zone to apply: its own zone data, older
// than the system's, never moves a formatted hour.
//
//   formatLocalDateTime(zone.localDateTime(now).value(), "en_US", "EEEhmma")
//     -> "Mon 3:05 PM"
#pragma once

#include <string>
#include <string_view>

#include "Foundation/TimeZone.h"

namespace vessamire {

// The fields in the locale's best pattern for the ICU skeleton ("MMMMd",
// "EEEhmma", "yMMMd"), in the proleptic Gregorian calendar. Zone fields in
// the skeleton ("z", "v") would show GMT: leave them out. Empty when ICU
// refuses the locale or the skeleton, or the fields lie beyond its range.
std::string formatLocalDateTime(const LocalDateTime& local, std::string_view localeIdentifier,
                                std::string_view skeleton);

// The full or abbreviated name of a month (1 to 12) in the locale, as it
// stands alone ("July", "juillet"); empty for another month number.
std::string monthName(int month, std::string_view localeIdentifier, bool abbreviated = false);

}  // namespace vessamire
