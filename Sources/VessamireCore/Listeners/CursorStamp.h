// The search for the time Cursor writes into a prompt's "<timestamp>"
// element, such as "Tuesday, Mar 4, 2025, 3:05 PM (UTC+1)": the first match
// of CursorTranscriptParser::stampPattern and its nine groups, found in one
// pass linear in the text (a backtracking regular-expression search of the
// same pattern needs time quadratic in a run of letters). Like the pattern,
// \s is Unicode white space and \d any decimal digit; everything else is ASCII.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vessamire::cursorStamp {

// Groups 1 to 9 (index 0 unused): month name, day, year, hour, minute,
// AM/PM letter, zone sign, zone hours, zone minutes; views into the text.
using Groups = std::array<std::optional<std::string_view>, 10>;

std::optional<Groups> firstMatch(std::string_view text);

}  // namespace vessamire::cursorStamp
