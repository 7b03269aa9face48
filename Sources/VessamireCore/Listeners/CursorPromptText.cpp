// The two readings of a Cursor prompt's text: when it was written, from the
// "<timestamp>" element Cursor puts into every prompt, and what was asked.
#include "Foundation/Text.h"
#include "Listeners/CursorStamp.h"
#include "Listeners/CursorTranscriptParser.h"

namespace vessamire {

namespace {

constexpr std::string_view timestampOpen = "<timestamp>";
constexpr std::string_view timestampClose = "</timestamp>";
constexpr std::string_view queryOpen = "<user_query>";
constexpr std::string_view queryClose = "</user_query>";
constexpr long cursorPromptTextSummaryLimit = 120;
// The widest offset from GMT a time zone may have.
constexpr long long maximumZoneOffset = 18 * 3600;

// Scoped: the numbered groups of the stamp pattern, whose names (month, day,
// hour...) would otherwise be names of the whole namespace.
enum class StampGroup { month = 1, day, year, hour, minute, meridiem, zoneSign, zoneHours, zoneMinutes };

// ASCII decimal digits only: the pattern's \d also matches other scripts'
// digits, which are not read as numbers.
std::optional<long long> decimal(const std::optional<std::string_view>& text) {
  if (!text || text->empty() || text->size() > 9) return std::nullopt;
  long long value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool cursorPromptTextIsLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

long long cursorPromptTextDaysInMonth(long long year, unsigned month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && cursorPromptTextIsLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

const std::map<std::string, unsigned, std::less<>>& CursorTranscriptParser::months() {
  static const std::map<std::string, unsigned, std::less<>> table{
      {"jan", 1}, {"feb", 2}, {"mar", 3}, {"apr", 4},  {"may", 5},  {"jun", 6},
      {"jul", 7}, {"aug", 8}, {"sep", 9}, {"oct", 10}, {"nov", 11}, {"dec", 12}};
  return table;
}

std::optional<Time> CursorTranscriptParser::promptTimestamp(std::string_view text) {
  const size_t open = text.find(timestampOpen);
  if (open == std::string_view::npos) return std::nullopt;
  const size_t inside = open + timestampOpen.size();
  const size_t close = text.find(timestampClose, inside);
  if (close == std::string_view::npos) return std::nullopt;
  // A time quoted inside what the user asked is not the prompt's own.
  if (const size_t query = text.find(queryOpen); query != std::string_view::npos && query < open) {
    return std::nullopt;
  }
  // The tags are found first; the time is looked for only between them.
  const std::string_view element = text.substr(inside, close - inside);
  const auto groups = cursorStamp::firstMatch(element);
  if (!groups) return std::nullopt;
  const auto group = [&](StampGroup index) { return (*groups)[static_cast<size_t>(index)]; };

  const auto monthName = group(StampGroup::month);
  if (!monthName) return std::nullopt;
  const auto found = months().find(text::lowercased(*monthName));
  if (found == months().end()) return std::nullopt;
  const unsigned monthNumber = found->second;
  const auto dayNumber = decimal(group(StampGroup::day));
  const auto yearNumber = decimal(group(StampGroup::year));
  auto hourNumber = decimal(group(StampGroup::hour));
  const auto minuteNumber = decimal(group(StampGroup::minute));
  if (!dayNumber || !yearNumber || !hourNumber || !minuteNumber) return std::nullopt;

  if (const auto letter = group(StampGroup::meridiem)) {
    // A 12-hour clock: 12 AM is midnight, 12 PM noon.
    if (*hourNumber < 1 || *hourNumber > 12) return std::nullopt;
    if (*hourNumber == 12) hourNumber = 0;
    if (*letter == "p" || *letter == "P") *hourNumber += 12;
  } else if (*hourNumber > 23) {
    return std::nullopt;
  }
  if (*minuteNumber >= 60) return std::nullopt;

  long long zoneOffset = 0;
  const auto sign = group(StampGroup::zoneSign);
  if (const auto hours = decimal(group(StampGroup::zoneHours)); sign && hours) {
    zoneOffset = *hours * 3600 + decimal(group(StampGroup::zoneMinutes)).value_or(0) * 60;
    if (*sign == "-") zoneOffset = -zoneOffset;
  }
  if (zoneOffset > maximumZoneOffset || zoneOffset < -maximumZoneOffset) return std::nullopt;

  // The Gregorian calendar counts its years from 1; no February 30.
  if (*yearNumber < 1 || *dayNumber < 1 || *dayNumber > cursorPromptTextDaysInMonth(*yearNumber, monthNumber)) return std::nullopt;
  const long long days = daysFromCivil(*yearNumber, monthNumber, static_cast<unsigned>(*dayNumber));
  const long long unixSeconds = days * 86400 + *hourNumber * 3600 + *minuteNumber * 60 - zoneOffset;
  return TimeBase::fromUnixSeconds(static_cast<double>(unixSeconds));
}

std::string CursorTranscriptParser::promptSummary(std::string_view text) {
  std::string_view body;
  if (const size_t open = text.find(queryOpen); open != std::string_view::npos) {
    const size_t start = open + queryOpen.size();
    const size_t close = text.find(queryClose, start);
    body = text.substr(start, close == std::string_view::npos ? std::string_view::npos : close - start);
  } else {
    body = text::trimWhiteSpaceAndNewlines(text);
    // Text that opens with a tag is a notice of the system's, not a prompt.
    if (body.starts_with('<')) return "";
  }
  return AgentActivity::shortSummary(body, cursorPromptTextSummaryLimit);
}

}  // namespace vessamire
